#pragma once

// Tallies deliveries one by one into the dairy's report, as the report of a
// station's own outbox is made: the request's filter, the journal's rounding
// of each value, and the norms as the journal judges its cells. The central
// database's report is the same arithmetic done by the server. Qt Core only.

#include "app/report/ReportFigures.h"
#include "app/report/ReportRequest.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <optional>

// One result as the report counts it.
struct TReportDelivery {
    QString Station;
    QString Supplier; // its current label; "" without one
    QDateTime EnteredAt;
    // The result's values as decoded, in the analyzer's order; nothing
    // where it has no such value or the value did not decode.
    std::array<std::optional<double>, 12> Values{};
};

class TReportTally {
public:
    explicit TReportTally(TReportRequest Request);

    // Counts the delivery when the request's period, stations and suppliers take it.
    void Add(const TReportDelivery &Delivery);
    TDairyReport Report() const;

private:
    TReportRequest FRequest;
    std::map<QString, TReportFigures> FSuppliers;
    std::map<QString, TReportFigures> FStations;
    TReportFigures FTotal;
};
