/*
 * Runs a private PostgreSQL server for the benchmarks, migrates the central schema into a database
 * of its own, adds station accounts the way the administrator does, builds synthetic analyzer
 * results, and reduces timings to a median, a 99th percentile and a maximum. TBenchCentral::Start
 * must return true before AddStation, ResultCount, Checkpoint or Admin are used. Start creates the
 * database, opens FAdmin over the socket and stores FAdminTcp, which AddStation relies on. FAdmin
 * is the single connection behind ResultCount, Checkpoint and Admin().
 */
#include "bench/central/BenchCentral.h"

#include "analyzer/AnalyzerNumber.h"
#include "analyzer/AnalyzerProtocol.h"
#include "central/CentralSchema.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kDatabase = QStringLiteral("nivara_bench");

// The connections beside the stations': the administrator's two, the
// benchmark's lookers, a spare.
constexpr int kOtherConnections = 10;

TPostgresServerOptions ServerOptions(int Stations)
{
    TPostgresServerOptions options;
    // With 200 stations, max_connections is 210. The intake opens one connection per station at
    // the same moment, and FAdmin plus the short-lived administrator connections need room beside
    // them.
    options.MaxConnections = Stations + kOtherConnections;
    options.SharedBuffersMb = 256;
    // Commits cost what they cost on a real server.
    options.Fsync = true;
    return options;
}

} // namespace

// Uses the steady clock, so a change to the wall clock during a run does not bend a figure.
double SecondsSince(TBenchClock::time_point Start)
{
    return std::chrono::duration<double>(TBenchClock::now() - Start).count();
}

TBenchCentral::TBenchCentral(int Stations) : FServer(ServerOptions(Stations)) {}

bool TBenchCentral::Start()
{
    // Checked first, so a missing installation gives a readable message rather than a failed
    // server start.
    if (!TPostgresServer::Installed()) {
        FError = QStringLiteral("PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin)");
        return false;
    }
    if (!FServer.Start()) {
        FError = FServer.Error();
        return false;
    }
    try {
        // This short-lived superuser connection goes to the server's default database, because the
        // benchmark database does not exist yet. The connection closes at the end of the try
        // block.
        TCentralConnection postgres(FServer.SuperuserConnInfo());
        postgres.Exec(QStringLiteral("CREATE DATABASE ") + kDatabase);
        FAdmin.Open(FServer.SuperuserConnInfo(kDatabase));
        MigrateCentralSchema(FAdmin);
        // Stored only after the migration succeeded. AddStation connects with it over TCP with the
        // password, as an administrator would.
        FAdminTcp = FServer.SuperuserTcpConnInfo(kDatabase);
    } catch (const ECentral &e) {
        FError = e.Message();
        return false;
    }
    return true;
}

TCentralStationAccount TBenchCentral::AddStation(const QString &Name)
{
    // Opens a fresh TCP connection for each added station, closed when AddStation returns.
    TCentralConnection admin(FAdminTcp);
    return AddCentralStation(admin, FAdminTcp, Name);
}

QString TBenchCentral::ConnInfo(const TCentralStationAccount &Station)
{
    return Station.ConnInfo + QStringLiteral(" password=") + Station.Password;
}

qint64 TBenchCentral::ResultCount(const TCentralStation &Station)
{
    // The station's id is passed as text and cast to uuid. Int(0, 0) reads the single count cell.
    return FAdmin
        .Exec(QStringLiteral("SELECT count(*) FROM nivara.results WHERE station = $1::uuid"),
              {Station.Id.toString(QUuid::WithoutBraces)})
        .Int(0, 0);
}

void TBenchCentral::Checkpoint()
{
    FAdmin.Exec(QStringLiteral("CHECKPOINT"));
}

// Index varies the result. GroupNumber runs from 1 to 200, so Index 205 gives 6. Each value is
// shifted by (Index % 97) / 100, so Index 100 gives 3 % and fat 3.45 becomes 3.48. Each value then
// goes through FloatToFP8 and back, so Decoded is what the raw bytes decode to, not the input
// double.
TCentralResult BenchResult(int Index, const QDateTime &EnteredAt)
{
    // Temperature, fat, SNF, density, protein, added water, …, freezing point,
    // a little different each time.
    static const double kValues[kCentralMaxValues] = {12.5, 3.45, 8.5,  28.0, 3.1,     0.0,
                                                      0.75, 4.7,  0.71, 12.3, -0.5204, 95.0};
    TCentralResult result;
    result.EnteredAt = EnteredAt;
    result.DevNumber = 1;
    result.Status = 0x0200;
    result.GroupNumber = uint8_t(1 + Index % 200);
    result.ValueCount = kCentralMaxValues;
    QStringList texts = {EnteredAt.toString(QStringLiteral("dd.MM.yyyy")),
                         EnteredAt.toString(QStringLiteral("hh:mm:ss")), QString::number(result.GroupNumber)};
    for (int i = 0; i < kCentralMaxValues; ++i) {
        TCentralValue &value = result.Values[size_t(i)];
        value.Raw = FloatToFP8(kValues[i] + (Index % 97) / 100.0);
        value.Decoded = double(FP8ToFloat(value.Raw));
        // The journal text of each value has two decimals and a comma as separator.
        texts.append(QString::number(*value.Decoded, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    result.JournalTexts = texts;
    // The reply is sized for 12 values and filled with 0x80. Each value's raw bytes are then
    // copied in at that value's field offset.
    result.RawReply = QByteArray(AnalyzerProtocol::ReplyLengthForValueCount(kCentralMaxValues), char(0x80));
    for (int i = 0; i < kCentralMaxValues; ++i)
        std::copy(result.Values[size_t(i)].Raw.begin(), result.Values[size_t(i)].Raw.end(),
                  result.RawReply.begin() + AnalyzerProtocol::ValueFieldOffset(kCentralMaxValues, i));
    // One journal file per calendar day of EnteredAt, with rows from 1 to 400: Index 401 gives row
    // 2.
    result.JournalFileName = QStringLiteral("Журналы/%1.txt").arg(EnteredAt.toString(QStringLiteral("yyyy-MM-dd")));
    result.JournalRow = 1 + Index % 400;
    return result;
}

// Samples is taken by value, so sorting leaves the caller's vector alone. The nearest rank is
// ceil(Fraction * n), clamped to 1..n and 1-based. With n = 100, the median is Samples[49] and p99
// is Samples[98]. With n = 1, both are Samples[0].
TBenchSpread SpreadOf(std::vector<double> Samples)
{
    if (Samples.empty())
        return {};
    std::sort(Samples.begin(), Samples.end());
    const auto rank = [&](double Fraction) {
        const size_t at = size_t(std::ceil(Fraction * double(Samples.size())));
        return Samples[std::clamp<size_t>(at, 1, Samples.size()) - 1];
    };
    return {rank(0.5), rank(0.99), Samples.back()};
}

QString Figure(double Value, int Decimals)
{
    return QString::number(Value, 'f', Decimals);
}
