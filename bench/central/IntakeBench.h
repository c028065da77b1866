#pragma once

// The central server's intake: many stations sending at once, each over its
// own connection as its own login role, batch after batch by the station's
// sender, all connected before the first batch goes.

#include "bench/central/BenchCentral.h"

#include <QString>

#include <span>
#include <vector>

struct TIntakeFigures {
    int Stations = 0;
    int Batches = 0;             // per station
    int BatchSize = 0;           // results a batch
    double Seconds = 0;          // the first batch's start to the last one's end
    std::vector<double> BatchMs; // each batch, from the call to the server's answer
    std::vector<double> FirstMs; // of those, each session's first (it makes the session's staging tables)
    qint64 ServerRows = 0;       // rows the server holds of these stations afterwards
    int Failures = 0;            // batches refused or stations not connected
    QString FirstFailure;
};

// Each station sends Records (seqs filled in, above what it sent before) in
// Batches of BatchSize; Records holds at least Batches * BatchSize.
TIntakeFigures MeasureIntake(TBenchCentral &Central, const std::vector<TCentralStationAccount> &Stations,
                             std::span<const TCentralResult> Records, int Batches, int BatchSize);
