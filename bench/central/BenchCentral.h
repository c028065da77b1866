#pragma once

// What the central link's benchmarks share: one real PostgreSQL 15 server of
// the run's own with the schema migrated in a database of its own, stations
// added as the administrator adds them, results as an analyzer sends them,
// and the figures drawn from many timings.

#include "central/CentralAdmin.h"
#include "central/CentralConnection.h"
#include "central/CentralRecords.h"
#include "tools/postgres-server/PostgresServer.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <vector>

using TBenchClock = std::chrono::steady_clock;

// Seconds since Start.
double SecondsSince(TBenchClock::time_point Start);

class TBenchCentral {
public:
    // Stations: how many will connect at once; the server takes that many
    // and a few more.
    explicit TBenchCentral(int Stations);

    // Starts the server and makes the database; false, with Error(), when it cannot.
    bool Start();
    const QString &Error() const { return FError; }

    // A station as the administrator adds it (its own login role).
    TCentralStationAccount AddStation(const QString &Name);
    // How the station connects: its connection string with its password.
    static QString ConnInfo(const TCentralStationAccount &Station);
    // The superuser in the database, over the Unix socket: for looking and
    // for CHECKPOINT.
    TCentralConnection &Admin() { return FAdmin; }
    // The rows the server holds for a station.
    qint64 ResultCount(const TCentralStation &Station);
    // Writes what is dirty, so that a measurement does not pay for the one before.
    void Checkpoint();

private:
    TPostgresServer FServer;
    QString FDatabase;
    QString FAdminTcp; // the superuser over TCP with its password, as an administrator connects
    TCentralConnection FAdmin;
    QString FError;
};

// Result Index of a station, entered at EnteredAt, as a 12-value analyzer
// reply gives it: every value decoded, the journal's texts, a 106-byte
// reply. Seq and ContentHash are left to the outbox.
TCentralResult BenchResult(int Index, const QDateTime &EnteredAt);

// The median and the 99th percentile of Samples (nearest rank), and the
// largest; zeros for none.
struct TBenchSpread {
    double Median = 0;
    double P99 = 0;
    double Max = 0;
};
TBenchSpread SpreadOf(std::vector<double> Samples);

// A figure with Decimals decimals, as Qt writes numbers (never the C
// library's locale).
QString Figure(double Value, int Decimals);
