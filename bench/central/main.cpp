// The central link's figures in one run, against a PostgreSQL 15 server of
// the run's own (TLS on the loopback, fsync on):
//  - catching up: a station's outbox of 100 000 waiting results forwarded
//    by the worker until all are confirmed, against a plain libpq COPY of
//    the same rows into the same table (the best of three);
//  - online: the time from a result's record in the outbox (right before
//    the analyzer's acknowledgement) to its row in the central database;
//  - intake: 200 stations, each its own role and connection, sending at
//    once: rows per second and the batches' 99th percentile.
// The outbox lives in a folder under the current directory, so that its
// fsyncs cost what they cost on the disk the program would use.
//
//   central_bench [--catch-up N] [--worker-batch N] [--online N] [--stations N] [--batches N] [--batch-size N]

#include "app/forwarding/Forwarder.h"
#include "bench/central/AckToRowBench.h"
#include "bench/central/BenchCentral.h"
#include "bench/central/CatchUpBench.h"
#include "bench/central/IntakeBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

// The run's counts. Each field is overwritten by its matching option in Parse, and 0 turns the
// part using it off in Measure.
struct TRun {
    int CatchUp = 100'000;
    int BareRuns = 3;
    // Read from a default TForwarderOptions, so the catch-up measures the program's own batch size
    // unless --worker-batch sets another.
    int WorkerBatch = TForwarderOptions().BatchSize; // the program's
    int Online = 100;
    int Stations = 200;
    int Batches = 10;
    int BatchSize = 100;
    int SingleSends = 20; // per station, one result a batch, after the batches
};

// Progress goes to stderr through one stream made on first use. Qt::endl flushes every line, so
// progress shows while long steps run.
QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

void Progress(const QString &Text)
{
    Err() << Text << Qt::endl;
}

// Each option is paired with a pointer into run, so one list both registers the options and stores
// their values. A value that is not an integer, or is negative, prints a message and returns
// nullopt, which main turns into exit code 2. "--stations x" fails, "--stations 0" is accepted.
std::optional<TRun> Parse(const QCoreApplication &App)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The central link's figures against a PostgreSQL 15 of its own."));
    parser.addHelpOption();
    TRun run;
    const std::vector<std::pair<QCommandLineOption, int *>> counts = {
        {{QStringLiteral("catch-up"), QStringLiteral("Results waiting in the outbox."), QStringLiteral("N")},
         &run.CatchUp},
        {{QStringLiteral("bare-runs"), QStringLiteral("Plain COPYs to take the best of."), QStringLiteral("N")},
         &run.BareRuns},
        {{QStringLiteral("worker-batch"),
          QStringLiteral("The worker's batch while catching up (the program's: %1).").arg(run.WorkerBatch),
          QStringLiteral("N")},
         &run.WorkerBatch},
        {{QStringLiteral("online"), QStringLiteral("Results sent one at a time while online."), QStringLiteral("N")},
         &run.Online},
        {{QStringLiteral("stations"), QStringLiteral("Stations sending at once."), QStringLiteral("N")}, &run.Stations},
        {{QStringLiteral("batches"), QStringLiteral("Batches each station sends."), QStringLiteral("N")}, &run.Batches},
        {{QStringLiteral("batch-size"), QStringLiteral("Results a batch."), QStringLiteral("N")}, &run.BatchSize},
        {{QStringLiteral("single-sends"), QStringLiteral("Single results each station sends after its batches."),
          QStringLiteral("N")},
         &run.SingleSends},
    };
    for (const auto &count : counts)
        parser.addOption(count.first);
    parser.process(App);
    for (const auto &[option, value] : counts) {
        if (!parser.isSet(option))
            continue;
        bool ok = false;
        *value = parser.value(option).toInt(&ok);
        if (!ok || *value < 0) {
            Progress(
                QStringLiteral("--%1 takes a count, not \"%2\"").arg(option.names().first(), parser.value(option)));
            return std::nullopt;
        }
    }
    return run;
}

// What each station sends in the intake: the same records under each
// station's identity, seqs from 1, hashed beforehand so that the stations'
// threads only send.
std::vector<TCentralResult> IntakeRecords(int Count)
{
    // Records are one minute apart and end a minute before now, at +03:00. With Count 3, they are
    // entered 180, 120 and 60 s ago.
    const QDateTime first = QDateTime::currentDateTimeUtc().toOffsetFromUtc(3 * 3600).addSecs(-60 * qint64(Count));
    std::vector<TCentralResult> records;
    records.reserve(size_t(Count));
    for (int i = 0; i < Count; ++i) {
        TCentralResult result = BenchResult(i, first.addSecs(60 * qint64(i)));
        // Seqs run from 1 to Count. Every station is fresh and numbers its own results, so all
        // stations can share this one list.
        result.Seq = i + 1;
        result.ContentHash = CentralContentHash(result);
        records.push_back(std::move(result));
    }
    return records;
}

// Rows per second is ServerRows / Seconds, or 0 when Seconds is 0. 200 000 rows in 20 s gives
// 10000.
QString IntakeLine(const QString &Shape, const TIntakeFigures &Figures)
{
    const TBenchSpread batches = SpreadOf(Figures.BatchMs);
    const double rows = double(Figures.ServerRows);
    QString line =
        QStringLiteral("intake, %1 stations x %2: %3 rows/s (%4 rows in %5 s), batch median %6 ms, "
                       "p99 %7 ms, max %8 ms")
            .arg(Figures.Stations)
            .arg(Shape, Figure(Figures.Seconds > 0 ? rows / Figures.Seconds : 0, 0))
            .arg(Figures.ServerRows)
            .arg(Figure(Figures.Seconds, 2), Figure(batches.Median, 1), Figure(batches.P99, 1), Figure(batches.Max, 1));
    const TBenchSpread first = SpreadOf(Figures.FirstMs);
    line += QStringLiteral("; a session's first batch median %1 ms, p99 %2 ms")
                .arg(Figure(first.Median, 1), Figure(first.P99, 1));
    if (Figures.Failures > 0)
        line += QStringLiteral("; %1 failed, first: %2").arg(Figures.Failures).arg(Figures.FirstFailure);
    return line;
}

int Measure(const TRun &Run)
{
    // Made under the current directory and removed when Measure returns, by normal return or by
    // exception.
    QTemporaryDir folder(QDir::current().filePath(QStringLiteral("central-bench-XXXXXX")));
    if (!folder.isValid()) {
        Progress(QStringLiteral("cannot make a folder here: ") + folder.errorString());
        return 1;
    }
    const QString outboxFile = folder.filePath(QStringLiteral("NivaraOutbox.sqlite"));
    // Sized for Run.Stations, so max_connections is Run.Stations + 10, as the next line prints.
    TBenchCentral central(Run.Stations);
    Progress(QStringLiteral("starting PostgreSQL 15 (max_connections %1, fsync on)").arg(Run.Stations + 10));
    if (!central.Start()) {
        Progress(central.Error());
        return 1;
    }
    QStringList summary;
    // The catch-up and the online part both use this one station. The online part reopens
    // outboxFile with the catch-up's results still in it, which is why its line reports the outbox
    // size before it.
    const TCentralStationAccount station = central.AddStation(QStringLiteral("Ферма «Север»"));

    if (Run.CatchUp > 0) {
        Progress(QStringLiteral("catch-up: filling the outbox with %1 results, then forwarding them").arg(Run.CatchUp));
        const TCatchUpFigures catchUp =
            MeasureCatchUp(central, station, outboxFile, Run.CatchUp, Run.BareRuns, Run.WorkerBatch);
        QStringList bares;
        for (double seconds : catchUp.BareSeconds)
            bares << Figure(seconds, 2);
        // The best plain COPY is the quickest. With no bare runs it is 0, and the ratio is then
        // printed as 0 rather than divided.
        const double best =
            catchUp.BareSeconds.empty() ? 0 : *std::min_element(catchUp.BareSeconds.begin(), catchUp.BareSeconds.end());
        // arg fills the lowest placeholder first. %7 is written early in the text but filled by
        // the last arg, with WorkerBatch.
        summary << QStringLiteral("catch-up %1 results in batches from %7 up: %2 s, bare COPY %3 s (best of %4: %5), "
                                  "ratio %6 (goal <= 1.5)")
                       .arg(catchUp.Results)
                       .arg(Figure(catchUp.ForwardSeconds, 2), Figure(best, 2))
                       .arg(catchUp.BareSeconds.size())
                       .arg(bares.join(QStringLiteral(", ")), Figure(best > 0 ? catchUp.ForwardSeconds / best : 0, 2))
                       .arg(Run.WorkerBatch);
        // Per-result milliseconds: a 50 s fill of 100 000 results gives 0.500 ms. Results is above
        // 0 here because CatchUp is.
        summary << QStringLiteral("  server holds %1 of %2; the outbox was filled by AddResult in %3 s (%4 ms each)")
                       .arg(catchUp.ServerRows)
                       .arg(catchUp.Results)
                       .arg(Figure(catchUp.FillSeconds, 1), Figure(1000 * catchUp.FillSeconds / catchUp.Results, 3));
    }

    if (Run.Online > 0) {
        Progress(QStringLiteral("online: %1 results one at a time").arg(Run.Online));
        const TAckToRowFigures online = MeasureAckToRow(central, station, outboxFile, Run.Online);
        const TBenchSpread rows = SpreadOf(online.RowMs), adds = SpreadOf(online.AddMs);
        summary << QStringLiteral(
                       "ack to central row, %1 results online (outbox of %2 before): median %3 ms, p99 %4 ms, "
                       "max %5 ms (goal: median < 1000 ms)")
                       .arg(Run.Online)
                       .arg(Run.CatchUp)
                       .arg(Figure(rows.Median, 1), Figure(rows.P99, 1), Figure(rows.Max, 1));
        summary << QStringLiteral("  before it, the outbox's AddResult: median %1 ms, p99 %2 ms")
                       .arg(Figure(adds.Median, 1), Figure(adds.P99, 1));
    }

    // Runs only when there are stations and something for them to send.
    if (Run.Stations > 0 && (Run.Batches > 0 || Run.SingleSends > 0)) {
        Progress(QStringLiteral("intake: adding %1 stations").arg(Run.Stations));
        // The time covers each AddStation's own connection as well as the role's creation.
        const auto adding = TBenchClock::now();
        std::vector<TCentralStationAccount> stations;
        for (int i = 1; i <= Run.Stations; ++i)
            stations.push_back(central.AddStation(QStringLiteral("Пункт %1").arg(i)));
        const double addSeconds = SecondsSince(adding);
        // One list for all stations. With 10 batches of 100 and 20 single sends, it holds 1020
        // records. The batches take the first 1000 and the single sends the rest.
        const std::vector<TCentralResult> records = IntakeRecords(Run.Batches * Run.BatchSize + Run.SingleSends);
        const std::span<const TCentralResult> all(records);
        if (Run.Batches > 0) {
            Progress(QStringLiteral("intake: %1 stations x %2 batches of %3")
                         .arg(Run.Stations)
                         .arg(Run.Batches)
                         .arg(Run.BatchSize));
            summary << IntakeLine(QStringLiteral("%1 batches of %2").arg(Run.Batches).arg(Run.BatchSize),
                                  MeasureIntake(central, stations, all, Run.Batches, Run.BatchSize));
        }
        if (Run.SingleSends > 0) {
            Progress(QStringLiteral("intake: %1 stations x %2 single results").arg(Run.Stations).arg(Run.SingleSends));
            // Single sends are SingleSends batches of one, starting after the batched records.
            // Their seqs continue at 1001..1020 and are new to the server. The second
            // MeasureIntake counts only the rows it added.
            summary << IntakeLine(
                QStringLiteral("%1 single results").arg(Run.SingleSends),
                MeasureIntake(central, stations, all.subspan(size_t(Run.Batches * Run.BatchSize)), Run.SingleSends, 1));
        }
        summary << QStringLiteral("  (%1 stations added by the administrator's means in %2 s)")
                       .arg(Run.Stations)
                       .arg(Figure(addSeconds, 1));
    }

    // Written to stdout after every part has run, apart from the progress lines on stderr.
    QTextStream out(stdout);
    out << Qt::endl
        << QStringLiteral("central link, PostgreSQL 15 on 127.0.0.1 (TLS, fsync on), outbox in %1:")
               .arg(QDir::toNativeSeparators(folder.path()))
        << Qt::endl;
    for (const QString &line : summary)
        out << line << Qt::endl;
    return 0;
}

} // namespace

// Exit codes: 2 for a bad option, 1 when the folder or the server cannot be made or a benchmark
// throws, 0 when all parts are done.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<TRun> run = Parse(app);
    if (!run)
        return 2;
    // Benchmarks report a failed step by throwing std::runtime_error. It is caught here and
    // printed after "failed: ".
    try {
        return Measure(*run);
    } catch (const std::exception &e) {
        Progress(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}
