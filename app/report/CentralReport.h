#pragma once

// The dairy's report from the central database, computed by the server
// from the view station_results as any reader of the views would compute
// it: a reader role sees every station, a station's own role its own.

#include "app/report/ReportFigures.h"
#include "app/report/ReportRequest.h"

#include "central/CentralConnection.h"

#include <vector>

// Throws ECentral when the server refuses or the link fails.
TDairyReport CentralReport(TCentralConnection &Connection, const TReportRequest &Request);

// The statement and its parameters, for those who want the same figures
// (the benchmark of the bare query, a BI tool's author).
struct TCentralReportQuery {
    QString Sql;
    std::vector<TCentralParam> Params;
};
TCentralReportQuery CentralReportQuery(const TReportRequest &Request);
