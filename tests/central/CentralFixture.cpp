/*
 * Implements the shared fixture of the central database tests. One TPostgresServer is created by
 * the first SetUp that finds PostgreSQL installed and kept in a file-level pointer for the rest of
 * the program; a global gtest environment destroys it at the end. Each test then gets a freshly
 * created database with a unique name, a superuser connection Admin to it, and the migrated schema
 * unless Migrated says otherwise. The free functions build connection strings and sample records
 * for the tests to send and hash.
 */
#include "tests/central/CentralFixture.h"

#include "analyzer/AnalyzerNumber.h"
#include "central/CentralSchema.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <memory>

namespace {

// Null until the first test runs; every later test reuses it.
std::unique_ptr<TPostgresServer> SharedServer;

// Stops the server while the program's Qt objects still live.
class TServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { SharedServer.reset(); }
};
// Registered during static initialisation, so it is in place before the tests run; gtest takes
// ownership of the environment.
[[maybe_unused]] const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new TServerEnvironment);

// Together with the process id it keeps database names unique: each SetUp increments it.
int DatabaseCount = 0;

} // namespace

TPostgresServer &TCentralTest::Server()
{
    return *SharedServer;
}

void TCentralTest::SetUp()
{
    if (!TPostgresServer::Installed())
        GTEST_SKIP() << "PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin/initdb): "
                        "the central database's tests need a real server";
    if (!SharedServer) {
        SharedServer = std::make_unique<TPostgresServer>();
        ASSERT_TRUE(SharedServer->Start()) << SharedServer->Error().toStdString();
    }
    // A test may stop the shared server; the next one starts it again here.
    ASSERT_TRUE(Server().Running() || Server().Start()) << Server().Error().toStdString();
    // For example, process 4242's third test gets nivara_test_4242_3.
    Database = QStringLiteral("nivara_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++DatabaseCount);
    TCentralConnection postgres(Server().SuperuserConnInfo());
    const QString create =
        postgres.Exec(QStringLiteral("SELECT format('CREATE DATABASE %I', $1::text)"), {Database}).Text(0, 0);
    postgres.Exec(create);
    // Admin reaches the test's database through SuperuserConnInfo, while AdminConnInfo gives the
    // same superuser over TCP for code that is handed a string.
    Admin.Open(Server().SuperuserConnInfo(Database));
    if (Migrated()) {
        // A failed ASSERT ends SetUp with a fatal failure, so the test body does not run on a
        // half-migrated database.
        ASSERT_EQ(MigrateCentralSchema(Admin), kCentralSchemaVersion);
    }
}

QString TCentralTest::AdminConnInfo() const
{
    return Server().SuperuserTcpConnInfo(Database);
}

TCentralStationAccount TCentralTest::AddStation(const QString &Name)
{
    TCentralConnection admin(AdminConnInfo());
    return AddCentralStation(admin, AdminConnInfo(), Name);
}

TCentralConnection TCentralTest::Connect(const TCentralAccount &Account)
{
    return TCentralConnection(WithPassword(Account.ConnInfo, Account.Password));
}

QString WithPassword(const QString &ConnInfo, const QString &Password)
{
    // The password is added as one more keyword at the end, unquoted.
    return ConnInfo + QStringLiteral(" password=") + Password;
}

TCentralResult SampleResult(qint64 Seq, int ValueCount)
{
    // Twelve sample values, including zero and a negative fraction, one for each slot up to
    // kCentralMaxValues.
    static const double values[kCentralMaxValues] = {12.5, 3.45, 8.5,  28.0, 3.1,      0.0,
                                                     0.75, 4.7,  0.71, 12.3, -0.53125, 95.0};
    TCentralResult result;
    result.Seq = Seq;
    // Seq shifts the time by whole minutes: Seq 7 gives 10:07 at +03:00.
    result.EnteredAt = QDateTime(QDate(2026, 2, 1), QTime(10, 0), QTimeZone(3 * 3600)).addSecs(60 * Seq);
    result.DevNumber = 4660;
    result.Status = 0x0200;
    // Group numbers run from 1 to 200: Seq 7 gives 8, Seq 199 gives 200, and Seq 200 gives 1
    // again.
    result.GroupNumber = uint8_t(1 + Seq % 200);
    result.ValueCount = ValueCount;
    for (int i = 0; i < ValueCount; ++i) {
        TCentralValue &value = result.Values[size_t(i)];
        value.Raw = FloatToFP8(values[i]);
        // Decoded is what the FP8 encoding gives back, not the original value, so it matches what
        // decoding the raw bytes yields.
        value.Decoded = double(FP8ToFloat(value.Raw));
    }
    result.JournalTexts = {QStringLiteral("01.02.2026"),
                           QStringLiteral("10:00:00"),
                           QString::number(result.GroupNumber),
                           QStringLiteral("3,45"),
                           QStringLiteral("«Север» \"1\" \\ {a,b} 'x'"),
                           QString()};
    result.RawReply = QByteArray(106, char(0x80));
    // The first byte follows Seq's low seven bits, so Seq 7 and 8 give different replies while Seq
    // 7 and 135 do not.
    result.RawReply[0] = char(Seq & 0x7F);
    result.JournalFileName = QStringLiteral("Журналы/1 февраля.txt");
    result.JournalRow = int(Seq);
    // Computed last, after every field it covers has been set.
    result.ContentHash = CentralContentHash(result);
    return result;
}

TCentralLabel SampleLabel(qint64 Seq, qint64 ResultSeq, const QString &Label, int MinutesAfterTen)
{
    return {Seq, ResultSeq, Label,
            QDateTime(QDate(2026, 2, 1), QTime(10, 0), QTimeZone(3 * 3600)).addSecs(60 * MinutesAfterTen)};
}
