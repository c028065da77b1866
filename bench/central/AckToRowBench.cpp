/*
 * Measures how long a result takes from being added to a station outbox to appearing as a row on
 * the central server. It opens the outbox, starts a forwarder and waits for the waiting backlog to
 * be sent. For each of Results results it records the add time and the time until a query sees the
 * row, then pauses. Any failure or timeout throws std::runtime_error.
 */
#include "bench/central/AckToRowBench.h"

#include "app/forwarding/Forwarder.h"
#include "app/forwarding/Outbox.h"
#include "bench/central/ForwarderWatch.h"

#include <stdexcept>
#include <thread>

namespace {

double MsBetween(TBenchClock::time_point From, TBenchClock::time_point To)
{
    return std::chrono::duration<double, std::milli>(To - From).count();
}

} // namespace

TAckToRowFigures MeasureAckToRow(TBenchCentral &Central, const TCentralStationAccount &Station,
                                 const QString &OutboxFileName, int Results)
{
    TOutbox outbox(OutboxFileName);
    // Only an Unavailable outbox stops the run; other opening states go on.
    if (outbox.Open().State == TOutboxOpening::TState::Unavailable)
        throw std::runtime_error("the outbox cannot be opened: " + outbox.LastError().toStdString());
    TForwarderWatch watch;
    TForwarder forwarder(OutboxFileName, TBenchCentral::ConnInfo(Station));
    forwarder.Start(watch.Reporter());
    // The backlog is drained first, so timed results are not queued behind older records.
    if (!watch.WaitAllSent(std::chrono::minutes(5)))
        throw std::runtime_error("the worker did not get through what waited: " + watch.Last().Detail.toStdString());

    const QString station = Station.Station.Id.toString(QUuid::WithoutBraces);
    const QString there = QStringLiteral("SELECT 1 FROM nivara.results WHERE station = $1::uuid AND seq = $2::bigint");
    TAckToRowFigures figures;
    for (int i = 0; i < Results; ++i) {
        // Each result is stamped with the current time at a +3 hour offset.
        const TCentralResult result = BenchResult(i, QDateTime::currentDateTimeUtc().toOffsetFromUtc(3 * 3600));
        const auto adding = TBenchClock::now();
        const qint64 seq = outbox.AddResult(result);
        const auto added = TBenchClock::now();
        if (!outbox.Secured())
            throw std::runtime_error("a result did not reach the outbox: " + outbox.LastError().toStdString());
        forwarder.Wake(); // as the station's outbox signals a record added
        // The server asked every millisecond or so, by the superuser over the Unix socket.
        while (Central.Admin().Exec(there, {station, seq}).Count() == 0) {
            if (MsBetween(added, TBenchClock::now()) > 30'000)
                throw std::runtime_error("a result did not reach the server within 30 s: " +
                                         watch.Last().Detail.toStdString());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto seen = TBenchClock::now();
        figures.AddMs.push_back(MsBetween(adding, added));
        figures.RowMs.push_back(MsBetween(added, seen));
        // The next analysis comes a while later; the worker sleeps meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 10 * (i % 5)));
    }
    // The forwarder is stopped with a 10-second limit only after every result has been seen on the
    // server.
    forwarder.Stop(std::chrono::seconds(10));
    return figures;
}
