/*
 * Times many stations sending at once, with one thread per station, each on its own connection. A
 * first latch holds the timing until every thread has tried to connect. A second latch releases
 * all threads together to send Batches consecutive slices of Records through a TCentralSender.
 * Each thread collects its batch times locally and merges them under the mutex once, along with
 * its first batch. Failures keep only the first message. ServerRows is the growth of
 * nivara.results across the call.
 */
#include "bench/central/IntakeBench.h"

#include "central/CentralSender.h"

#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>

TIntakeFigures MeasureIntake(TBenchCentral &Central, const std::vector<TCentralStationAccount> &Stations,
                             std::span<const TCentralResult> Records, int Batches, int BatchSize)
{
    TIntakeFigures figures;
    figures.Stations = int(Stations.size());
    figures.Batches = Batches;
    figures.BatchSize = BatchSize;
    // Counted before, so rows left by earlier measurements are not credited to this one.
    const qint64 rowsBefore = Central.Admin().Exec(QStringLiteral("SELECT count(*) FROM nivara.results")).Int(0, 0);
    Central.Checkpoint();

    std::mutex mutex; // guards figures' BatchMs, Failures and FirstFailure
    const auto failed = [&](const QString &Why) {
        std::lock_guard lock(mutex);
        if (figures.Failures++ == 0)
            figures.FirstFailure = Why;
    };
    // Counted down even when Open failed, otherwise connected.wait() would never return.
    std::latch connected(std::ptrdiff_t(Stations.size()));
    std::latch go(1);
    std::vector<std::thread> threads;
    threads.reserve(Stations.size());
    for (const TCentralStationAccount &station : Stations) {
        threads.emplace_back([&, conninfo = TBenchCentral::ConnInfo(station)] {
            TCentralConnection connection;
            try {
                connection.Open(conninfo);
            } catch (const ECentral &e) {
                failed(e.Message());
            }
            connected.count_down();
            go.wait();
            // A station that did not connect still passed both latches, then sends nothing.
            if (!connection.IsOpen())
                return;
            TCentralSender sender(connection);
            std::vector<double> times;
            for (int b = 0; b < Batches; ++b) {
                const auto start = TBenchClock::now();
                try {
                    // Batch b sends Records[b * BatchSize, (b + 1) * BatchSize). With BatchSize
                    // 100, b = 3 sends 300..399.
                    sender.SendBatch(Records.subspan(size_t(b) * size_t(BatchSize), size_t(BatchSize)), {});
                } catch (const std::exception &e) {
                    failed(QString::fromUtf8(e.what()));
                    // A refused batch records no time, so BatchMs can hold fewer than Stations *
                    // Batches entries.
                    continue;
                }
                times.push_back(std::chrono::duration<double, std::milli>(TBenchClock::now() - start).count());
            }
            // Merged once per thread, so the lock is never taken inside the timed loop.
            std::lock_guard lock(mutex);
            figures.BatchMs.insert(figures.BatchMs.end(), times.begin(), times.end());
            if (!times.empty())
                figures.FirstMs.push_back(times.front());
        });
    }
    connected.wait();
    // Starts after every thread is connected, so connection setup is outside Seconds.
    const auto start = TBenchClock::now();
    go.count_down();
    for (std::thread &thread : threads)
        thread.join();
    figures.Seconds = SecondsSince(start);
    figures.ServerRows =
        Central.Admin().Exec(QStringLiteral("SELECT count(*) FROM nivara.results")).Int(0, 0) - rowsBefore;
    return figures;
}
