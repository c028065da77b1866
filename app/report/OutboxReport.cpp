/*
 * Reads the outbox's archived results for the requested period and feeds each one, as a delivery
 * of Station, to a tally. The tally filters, rounds and judges each delivery before Report sums
 * them up.
 */
#include "app/report/OutboxReport.h"

#include "app/forwarding/Outbox.h"
#include "app/report/ReportTally.h"

TDairyReport OutboxReport(const TOutbox &Outbox, const QString &Station, const TReportRequest &Request)
{
    TReportTally tally(Request);
    TReportDelivery delivery;
    delivery.Station = Station;
    Outbox.ReadArchive(Request.Begin(), Request.End(), [&](const TOutboxArchived &Result) {
        delivery.Supplier = Result.Label;
        delivery.EnteredAt = Result.EnteredAt;
        std::copy(Result.Values.begin(), Result.Values.end(), delivery.Values.begin());
        tally.Add(delivery);
    });
    return tally.Report();
}
