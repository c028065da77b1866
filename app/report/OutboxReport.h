#pragma once

// The dairy's report from a station's own outbox, which keeps every result
// the station ever received with its labels: for a station without a
// central database, or before its results have reached one.

#include "app/report/ReportFigures.h"
#include "app/report/ReportRequest.h"

#include <QString>

class TOutbox;

// Outbox is open (the station's own, or attached); Station names the
// station in the report. Throws EOutbox when the outbox cannot be read.
TDairyReport OutboxReport(const TOutbox &Outbox, const QString &Station, const TReportRequest &Request);
