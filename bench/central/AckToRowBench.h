#pragma once

// While the station is online: the time from a result's record in the
// outbox (the step right before the analyzer is acknowledged) to its row
// in the central database, with the worker running and connected, one
// result at a time, a pause between them as between analyses.

#include "bench/central/BenchCentral.h"

#include <QString>

#include <vector>

struct TAckToRowFigures {
    std::vector<double> AddMs; // the station's AddResult, on disk before the acknowledgement
    std::vector<double> RowMs; // from then to the row the server shows
};

// Station's outbox at OutboxFileName, as the station opens it (what it
// holds already stays there, as a station's archive does). Throws
// std::runtime_error when a step fails or a row is not there within 30 s.
TAckToRowFigures MeasureAckToRow(TBenchCentral &Central, const TCentralStationAccount &Station,
                                 const QString &OutboxFileName, int Results);
