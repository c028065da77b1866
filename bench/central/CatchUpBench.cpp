#include "bench/central/CatchUpBench.h"

#include "app/forwarding/Forwarder.h"
#include "app/forwarding/Outbox.h"
#include "bench/central/ForwarderWatch.h"
#include "central/CentralConnInfo.h"
#include "central/CentralCopyData.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// A station offline for days: a result every few seconds, at +03:00.
std::vector<TCentralResult> WaitingResults(int Count)
{
    const QDateTime last = QDateTime::currentDateTimeUtc().toOffsetFromUtc(3 * 3600);
    std::vector<TCentralResult> results;
    results.reserve(size_t(Count));
    for (int i = 0; i < Count; ++i)
        results.push_back(BenchResult(i, last.addSecs(-3 * qint64(Count - i))));
    return results;
}

// Fills the outbox at FileName as the station does, one AddResult (one
// transaction) a result; numbers Results as it did. On a disk every one of
// them waits for its fsync, which a station spreads over days: the outbox
// is filled on tmpfs when there is one and copied into place.
double FillOutbox(const QString &FileName, std::vector<TCentralResult> &Results)
{
    std::optional<QTemporaryDir> memory;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        memory.emplace(QStringLiteral("/dev/shm/nivara-bench-outbox-XXXXXX"));
    const QString filled = memory && memory->isValid() ? memory->filePath(QFileInfo(FileName).fileName()) : FileName;
    const auto start = TBenchClock::now();
    {
        TOutbox outbox(filled);
        if (outbox.Open().State == TOutboxOpening::TState::Unavailable)
            throw std::runtime_error("the outbox cannot be made: " + outbox.LastError().toStdString());
        for (TCentralResult &result : Results) {
            result.Seq = outbox.AddResult(result);
            if (!outbox.Secured())
                throw std::runtime_error("a result did not reach the outbox: " + outbox.LastError().toStdString());
        }
    }
    const double seconds = SecondsSince(start);
    if (filled != FileName) {
        for (const QString &part : {QString(), QStringLiteral("-wal")})
            if (QFile::exists(filled + part) && !QFile::copy(filled + part, FileName + part))
                throw std::runtime_error("cannot copy the outbox to " + FileName.toStdString());
    }
    for (TCentralResult &result : Results)
        result.ContentHash = CentralContentHash(result);
    return seconds;
}

// The columns of a result's row in its station's partition, as AddCentralResultRow writes it.
constexpr const char *kColumns =
    "station, seq, entered_at, entered_utc_offset, device_number, status, group_number, value_count, value_bytes, "
    "value_numbers, value_decoded, journal_texts, raw_reply, journal_file, journal_row, content_hash";

using TPgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

void Expect(PGconn *Connection, PGresult *Result, ExecStatusType Status)
{
    const std::unique_ptr<PGresult, decltype(&PQclear)> owned(Result, PQclear);
    if (PQresultStatus(Result) != Status)
        throw std::runtime_error(std::string("plain libpq: ") + PQerrorMessage(Connection));
}

void Put(PGconn *Connection, QByteArray &Data)
{
    if (PQputCopyData(Connection, Data.constData(), int(Data.size())) != 1)
        throw std::runtime_error(std::string("plain libpq: ") + PQerrorMessage(Connection));
    Data.clear();
}

// The rows into the station's partition by plain libpq, over the station's
// own connection string with the link's defaults: one transaction, one
// COPY, the rows encoded as they go. Seconds from BEGIN to COMMIT's answer.
double BareCopy(const QString &ConnInfo, const TCentralStation &Station, const QString &Partition,
                const std::vector<TCentralResult> &Rows)
{
    const QByteArray conninfo = FormatCentralConnInfo(WithCentralDefaults(ParseCentralConnInfo(ConnInfo))).toUtf8();
    const TPgConnection connection(PQconnectdb(conninfo.constData()), PQfinish);
    PGconn *c = connection.get();
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(std::string("plain libpq: ") + PQerrorMessage(c));
    const auto start = TBenchClock::now();
    Expect(c, PQexec(c, "BEGIN"), PGRES_COMMAND_OK);
    const QByteArray copySql =
        QStringLiteral("COPY %1 (%2) FROM STDIN (FORMAT binary)").arg(Partition, QLatin1String(kColumns)).toUtf8();
    Expect(c, PQexec(c, copySql.constData()), PGRES_COPY_IN);
    TCentralCopyData copy;
    for (const TCentralResult &row : Rows) {
        AddCentralResultRow(copy, row, Station.Id);
        if (copy.Data().size() >= (1 << 20))
            Put(c, copy.Data());
    }
    copy.End();
    Put(c, copy.Data());
    if (PQputCopyEnd(c, nullptr) != 1)
        throw std::runtime_error(std::string("plain libpq: ") + PQerrorMessage(c));
    Expect(c, PQgetResult(c), PGRES_COMMAND_OK);
    while (PGresult *rest = PQgetResult(c))
        PQclear(rest);
    Expect(c, PQexec(c, "COMMIT"), PGRES_COMMAND_OK);
    return SecondsSince(start);
}

double Forward(TBenchCentral &Central, const TCentralStationAccount &Station, const QString &OutboxFileName, int Batch)
{
    Central.Checkpoint();
    TForwarderWatch watch;
    TForwarderOptions options;
    options.BatchSize = Batch;
    TForwarder forwarder(OutboxFileName, TBenchCentral::ConnInfo(Station), options);
    const auto start = TBenchClock::now();
    forwarder.Start(watch.Reporter());
    if (!watch.WaitAllSent(std::chrono::minutes(30)))
        throw std::runtime_error("the worker did not send everything within 30 minutes: " +
                                 watch.Last().Detail.toStdString());
    const double seconds = SecondsSince(start);
    forwarder.Stop(std::chrono::seconds(10));
    return seconds;
}

} // namespace

TCatchUpFigures MeasureCatchUp(TBenchCentral &Central, const TCentralStationAccount &Station,
                               const QString &OutboxFileName, int Results, int BareRuns, int WorkerBatch)
{
    TCatchUpFigures figures;
    figures.Results = Results;
    std::vector<TCentralResult> rows = WaitingResults(Results);
    figures.FillSeconds = FillOutbox(OutboxFileName, rows);

    // The plain COPYs on either side of the worker's run, each into an empty
    // partition as the worker's is, after a checkpoint.
    const auto bare = [&](int Run) {
        const TCentralStationAccount station = Central.AddStation(QStringLiteral("plain COPY %1").arg(Run));
        const QString partition = Central.Admin()
                                      .Exec(QStringLiteral("SELECT results_partition::text FROM nivara.stations "
                                                           "WHERE id = $1::uuid"),
                                            {station.Station.Id.toString(QUuid::WithoutBraces)})
                                      .Text(0, 0);
        Central.Checkpoint();
        figures.BareSeconds.push_back(BareCopy(TBenchCentral::ConnInfo(station), station.Station, partition, rows));
        if (Central.ResultCount(station.Station) != Results)
            throw std::runtime_error("the plain COPY did not add every row");
    };
    if (BareRuns > 0)
        bare(1);
    figures.ForwardSeconds = Forward(Central, Station, OutboxFileName, WorkerBatch);
    figures.ServerRows = Central.ResultCount(Station.Station);
    for (int run = 2; run <= BareRuns; ++run)
        bare(run);
    return figures;
}
