#pragma once

// Catching up after an outage: a station's outbox with Results waiting,
// forwarded by the worker as the program runs it until the server has
// confirmed them all, against the same rows put into the same table by
// plain libpq (COPY in binary, one transaction), the quickest way in.

#include "bench/central/BenchCentral.h"

#include <QString>

#include <vector>

struct TCatchUpFigures {
    int Results = 0;
    double FillSeconds = 0;          // the outbox filled by the station's AddResult, one by one
    double ForwardSeconds = 0;       // the worker's start to everything confirmed
    std::vector<double> BareSeconds; // each plain COPY, into a station of its own
    qint64 ServerRows = 0;           // what the server holds of the forwarding station afterwards
};

// Forwards for Station, whose outbox is made at OutboxFileName, in batches
// of WorkerBatch; the outbox stays there, everything in it confirmed.
// BareRuns stations are added for the plain COPYs. Throws
// std::runtime_error when a step fails.
TCatchUpFigures MeasureCatchUp(TBenchCentral &Central, const TCentralStationAccount &Station,
                               const QString &OutboxFileName, int Results, int BareRuns, int WorkerBatch);
