// The dairy's report of a period with a million results, from the central
// database: the time the report takes (the program's statement and its
// reading of the answer) against the time the same statement takes bare
// through libpq, and against the goal of two seconds. Not a test: it prints
// figures.
//
//   report_bench [results]   (1 000 000 unless told)

#include "app/report/CentralReport.h"
#include "central/CentralAdmin.h"
#include "central/CentralSchema.h"
#include "tools/postgres-server/PostgresServer.h"

#include <QCoreApplication>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Turns a steady-clock interval into seconds as a double, so that the timings below can be
// compared and divided.
double Seconds(Clock::duration Elapsed)
{
    return std::chrono::duration<double>(Elapsed).count();
}

// Results of five stations over January 2026, a label on two of three,
// typed again on one of ten, written by the server itself: what the
// stations would have sent, without a month of sending first.
void Fill(TCentralConnection &Admin, const std::vector<TCentralStation> &Stations, int Results)
{
    for (size_t s = 0; s < Stations.size(); ++s) {
        // Each station gets an equal share, and the first one also takes the remainder. For
        // example, 1,000,003 results over 5 stations gives 200,003 to the first and 200,000 to
        // each of the others.
        const int count = Results / int(Stations.size()) + (s == 0 ? Results % int(Stations.size()) : 0);
        // The server generates the rows itself through generate_series. Each station's seq runs
        // from 1 to count, its entries are two seconds apart from 06:00+03, and every row carries
        // 12 values that vary with i.
        Admin.Exec(QStringLiteral(
                       "INSERT INTO nivara.results (station, seq, entered_at, entered_utc_offset, device_number, "
                       "status, group_number, value_count, value_bytes, value_numbers, value_decoded, journal_texts, "
                       "raw_reply, journal_file, journal_row, content_hash) "
                       "SELECT $1::uuid, i, timestamptz '2026-01-01 06:00+03' + i * interval '2 seconds', "
                       "interval '3 hours', 1, 0, 1, 12, array_fill('\\x0000000000000000'::bytea, ARRAY[12]), "
                       "ARRAY[10 + i % 7, 2.6 + (i % 23) * 0.1, 8.0 + (i % 9) * 0.07, 1026 + (i % 5), "
                       "2.7 + (i % 13) * 0.05, 0, 0.75, 4.7, 0.71, 12.3, -0.54 + (i % 6) * 0.005, 95]::float8[], "
                       "array_fill(true, ARRAY[12]), ARRAY['x'], '\\x00', 'journal.txt', i, sha256(int8send(i)) "
                       "FROM generate_series(1, $2::int) i"),
                   {Stations[s].Id.toString(QUuid::WithoutBraces), count});
        // Labels go on rows where i % 3 is not 0. Their seq is count + i, so with count 200,000
        // they take 200,001..400,000, which stays clear of the retyped labels below.
        Admin.Exec(QStringLiteral("INSERT INTO nivara.label_events (station, seq, result_seq, label, typed_at, "
                                  "typed_utc_offset, content_hash) "
                                  "SELECT $1::uuid, $2::int + i, i, 'Поставщик ' || (i % 97), "
                                  "timestamptz '2026-01-01 06:00+03' + i * interval '2 seconds', interval '3 hours', "
                                  "sha256(int8send(i)) FROM generate_series(1, $2::int) i WHERE i % 3 <> 0"),
                   {Stations[s].Id.toString(QUuid::WithoutBraces), count});
        // Every tenth result gets a second label a minute later. Its seq 2·count + i starts above
        // the first range, and hashing -i rather than i gives it a different content_hash from the
        // first label.
        Admin.Exec(QStringLiteral("INSERT INTO nivara.label_events (station, seq, result_seq, label, typed_at, "
                                  "typed_utc_offset, content_hash) "
                                  "SELECT $1::uuid, 2 * $2::int + i, i, 'Поставщик ' || (i % 89), "
                                  "timestamptz '2026-01-01 06:01+03' + i * interval '2 seconds', interval '3 hours', "
                                  "sha256(int8send(-i)) FROM generate_series(1, $2::int) i WHERE i % 10 = 0"),
                   {Stations[s].Id.toString(QUuid::WithoutBraces), count});
    }
    // Refreshes the planner's statistics after the bulk inserts, so the timed report is planned on
    // the filled tables.
    Admin.Exec(QStringLiteral("ANALYZE"));
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    // Takes the upper middle value of a sorted copy. With the five timings passed here, that is
    // index 2.
    return Values[Values.size() / 2];
}

} // namespace

int Run(int argc, char **argv);

int main(int argc, char **argv)
{
    // A failure still stops the server, through its destructor.
    try {
        return Run(argc, argv);
    } catch (const std::exception &error) {
        // Exceptions from Run end here with exit code 1, after Run's locals, the server among
        // them, have been destroyed.
        std::fprintf(stderr, "report_bench: %s\n", error.what());
        return 1;
    }
}

int Run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The count is never below 1000. An argument of "500", or text that toInt reads as 0, becomes
    // 1000.
    const int results = argc > 1 ? std::max(1000, QByteArray(argv[1]).toInt()) : 1'000'000;
    TPostgresServerOptions options;
    options.SharedBuffersMb = 256;
    TPostgresServer server(options);
    // Installed is checked first, so Start is called only when it returns true.
    if (!TPostgresServer::Installed() || !server.Start()) {
        std::fprintf(stderr, "report_bench: no PostgreSQL 15 to run against: %s\n", qPrintable(server.Error()));
        return 1;
    }
    TCentralConnection admin(server.SuperuserConnInfo());
    MigrateCentralSchema(admin);
    admin.Exec(QStringLiteral("SET statement_timeout = 0")); // the filling takes longer than a link's statement
    const QString adminTcp = server.SuperuserTcpConnInfo(QStringLiteral("postgres"));
    std::vector<TCentralStation> stations;
    {
        // This connection lives only inside the block, so it is closed before the fill begins.
        TCentralConnection tcp(adminTcp);
        for (int s = 1; s <= 5; ++s)
            stations.push_back(AddCentralStation(tcp, adminTcp, QStringLiteral("Приёмка %1").arg(s)).Station);
    }
    std::printf("report: %d results of 5 stations, written by the server...\n", results);
    std::fflush(stdout);
    Fill(admin, stations, results);
    TCentralAccount reader;
    {
        TCentralConnection tcp(adminTcp);
        reader = AddCentralReader(tcp, adminTcp, QStringLiteral("lab_manager"));
    }
    // The password is appended to the reader's connection string. The bare libpq connection and
    // the program's connection both use this string, so both run as the same reader.
    const QString readerConnInfo = reader.ConnInfo + QStringLiteral(" password=") + reader.Password;

    TReportRequest request;
    // The period runs from 31 Dec 2025 to 31 Dec 2026. It covers every filled row: 200,000 entries
    // at 2 s each span about 4.6 days from 1 January.
    request.From = QDate(2025, 12, 31);
    request.To = QDate(2026, 12, 31);
    request.Norms = RawCowMilkNorms();
    const TCentralReportQuery query = CentralReportQuery(request);

    // The same statement, parameters as text, through libpq alone.
    PGconn *bare = PQconnectdb(readerConnInfo.toUtf8().constData());
    std::vector<QByteArray> texts;
    for (const TCentralParam &param : query.Params)
        texts.push_back(param.Value());
    std::vector<const char *> values;
    for (size_t i = 0; i < query.Params.size(); ++i)
        values.push_back(query.Params[i].IsNull() ? nullptr : texts[i].constData());
    const QByteArray sql = query.Sql.toUtf8();

    TCentralConnection connection(readerConnInfo);
    connection.Exec(QStringLiteral("SET statement_timeout = 0"));
    std::vector<double> program, plain;
    qint64 deliveries = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        PGresult *result =
            PQexecParams(bare, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        plain.push_back(Seconds(Clock::now() - start));
        // A failed statement is only reported, and its time is still recorded in plain.
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            std::fprintf(stderr, "report_bench: %s\n", PQerrorMessage(bare));
        PQclear(result);
        start = Clock::now();
        // Only the last run's delivery count is kept, for the printed line.
        deliveries = CentralReport(connection, request).Total.Deliveries;
        program.push_back(Seconds(Clock::now() - start));
    }
    PQfinish(bare);
    // Each median comes from the five runs, in which the bare statement and the program's report
    // alternate on the same two connections.
    const double report = Median(program), baseline = Median(plain);
    const auto figure = [](double Value) { return QString::number(Value, 'f', 2); };
    std::printf("%s\n", qPrintable(QStringLiteral("report of a period with %1 results: %2 s, the bare statement %3 s "
                                                  "(medians of 5), ratio %4; goal: under 2 s")
                                       .arg(deliveries)
                                       .arg(figure(report), figure(baseline), figure(report / baseline))));
    return 0;
}
