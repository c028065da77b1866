// The nivara-central command as an administrator runs it: what it prints,
// how it ends, and that what it prints for a station lets the station in.

#include "central/CentralCheck.h"
#include "tools/postgres-server/PostgresServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the built nivara-central program as a child process against a real PostgreSQL server and
// checks its exit code, stdout and stderr. It then uses what the program printed to connect as the
// new station or reader. One server is shared by all tests and started by the first SetUp, while
// each test gets a database of its own, so tests do not see each other's schemas or stations.
// Tests are skipped where the server binaries are absent, and most run migrate first, because
// add-station and add-reader need the schema.
std::unique_ptr<TPostgresServer> SharedServer;

class TServerEnvironment : public ::testing::Environment {
public:
    // Runs once after all tests, stopping the shared server whichever test started it.
    void TearDown() override { SharedServer.reset(); }
};
// Registered during static initialization so gtest calls TearDown at the end; gtest takes
// ownership of the environment.
[[maybe_unused]] const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new TServerEnvironment);

struct TRun {
    // Stays -1 when the program did not end normally or did not end in time.
    int ExitCode = -1;
    QString Out, Err;
};

TRun RunCentral(const QStringList &Args)
{
    QProcess process;
    process.start(QStringLiteral(NIVARA_CENTRAL_PATH), Args);
    TRun run;
    // A run that hangs is killed after 120 s and reported through Err with ExitCode still -1, so
    // the caller's assertions fail instead of blocking.
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        run.Err = QStringLiteral("no end within 120 s");
        return run;
    }
    // A crash gives -1 instead of whatever exitCode holds after an abnormal exit.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class TNivaraCentralTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TPostgresServer::Installed())
            GTEST_SKIP() << "PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin/initdb): "
                            "nivara-central's tests need a real server";
        // Started by the first test that needs it and kept for the rest of the run.
        if (!SharedServer) {
            SharedServer = std::make_unique<TPostgresServer>();
            ASSERT_TRUE(SharedServer->Start()) << SharedServer->Error().toStdString();
        }
        static int count = 0;
        // The process id plus a counter keeps names apart between tests and between test processes
        // using one server, e.g. nivara_tool_4242_1 and then nivara_tool_4242_2.
        Database = QStringLiteral("nivara_tool_%1_%2").arg(QCoreApplication::applicationPid()).arg(++count);
        TCentralConnection postgres(SharedServer->SuperuserConnInfo());
        // The inner query has the server quote the name as an identifier with format %I; the outer
        // Exec runs the CREATE DATABASE statement it returns.
        postgres.Exec(
            postgres.Exec(QStringLiteral("SELECT format('CREATE DATABASE %I', $1::text)"), {Database}).Text(0, 0));
        Admin = SharedServer->SuperuserTcpConnInfo(Database);
    }

    // A password file holding Line alone, as libpq insists (mode 0600).
    QString PasswordFile(const QString &Line)
    {
        // Each call makes a new file, pgpass1, pgpass2 and so on, inside the test's temporary
        // folder.
        QFile file(Folder.filePath(QStringLiteral("pgpass%1").arg(++FileCount)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((Line + QLatin1Char('\n')).toUtf8());
        // The permissions are narrowed after the write, before anything reads the file.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return file.fileName();
    }

    QString Database;
    QString Admin; // the superuser over TCP, with its password
    QTemporaryDir Folder;
    int FileCount = 0;
};

// The lines of Text from the one that is From up to the first empty one.
QStringList Block(const QString &Text, const QString &From)
{
    // Returns an empty list if no line equals From exactly; otherwise the block includes From
    // itself and stops before the first empty line or at the end.
    const QStringList lines = Text.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(From);
    if (start < 0)
        return {};
    QStringList block;
    for (qsizetype i = start; i < lines.size() && !lines[i].isEmpty(); ++i)
        block << lines[i];
    return block;
}

QString LastLine(const QString &Text)
{
    // Trimming first drops the trailing newline, so this is the last line with text.
    return Text.trimmed().split(QLatin1Char('\n')).last();
}

TEST_F(TNivaraCentralTest, MigrateAppliesWhatIsMissingAndSaysTheVersion)
{
    TRun run = RunCentral({QStringLiteral("migrate"), Admin});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The first run applies all three migrations in order; the second finds nothing to apply.
    EXPECT_EQ(run.Out, QStringLiteral("applied 0001_tables\napplied 0002_views\napplied 0003_views_for_stations\n"
                                      "schema version 3\n"));
    EXPECT_EQ(run.Err, QString());
    run = RunCentral({QStringLiteral("migrate"), Admin});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("schema version 3, nothing to apply\n"));
}

TEST_F(TNivaraCentralTest, AddStationPrintsWhatLetsTheStationIn)
{
    ASSERT_EQ(RunCentral({QStringLiteral("migrate"), Admin}).ExitCode, 0);
    // A name with non-ASCII letters, guillemets and a number sign checks that the name passes
    // through arguments and output unchanged.
    const QString name = QStringLiteral("Ферма «Север» №2");
    const TRun run = RunCentral({QStringLiteral("add-station"), Admin, name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();

    const QStringList settings = Block(run.Out, QStringLiteral("[Central]"));
    // Three lines: the section header, Station= and Database=.
    ASSERT_EQ(settings.size(), 3) << run.Out.toStdString();
    EXPECT_EQ(settings[1], QStringLiteral("Station=") + name);
    ASSERT_TRUE(settings[2].startsWith(QLatin1String("Database="))) << settings[2].toStdString();
    // Skips the 9 characters of "Database=".
    const QString database = settings[2].mid(9);
    // The login role is nivara_ followed by 32 lowercase hex digits; the password must not be in
    // the connection string.
    const QRegularExpression role(QStringLiteral("\\buser=(nivara_[0-9a-f]{32})\\b"));
    const QRegularExpressionMatch match = role.match(database);
    ASSERT_TRUE(match.hasMatch()) << database.toStdString();
    EXPECT_FALSE(database.contains(QLatin1String("password"))) << database.toStdString();
    EXPECT_TRUE(database.contains(QStringLiteral("host=127.0.0.1 port=%1").arg(SharedServer->Port())))
        << database.toStdString();
    EXPECT_TRUE(database.contains(QStringLiteral("dbname=") + Database)) << database.toStdString();

    // The last line is a password-file line: host:port:database:role:password.
    const QString pgpass = LastLine(run.Out);
    const QString prefix =
        QStringLiteral("127.0.0.1:%1:%2:%3:").arg(SharedServer->Port()).arg(Database, match.captured(1));
    ASSERT_TRUE(pgpass.startsWith(prefix)) << pgpass.toStdString();
    // The password after the prefix must be at least 24 characters.
    EXPECT_GE(pgpass.size() - prefix.size(), 24);

    // The station, with these two and nothing else.
    const TCentralCheck check = CheckCentral(database + QStringLiteral(" passfile='%1'").arg(PasswordFile(pgpass)));
    // The station connects with the printed connection string and a password file holding only the
    // printed line; the check must pass and find the station by its name.
    EXPECT_EQ(check.Problem, TCentralProblem::None) << check.Message.toStdString();
    EXPECT_EQ(check.Station.Name, name);
    // The station id printed by add-station must be the one the check finds.
    EXPECT_TRUE(run.Out.contains(check.Station.Id.toString(QUuid::WithoutBraces)));

    // A name taken is refused, and leaves no role behind.
    TCentralConnection admin(Admin);
    const QString roles =
        QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'nivara\\_%' AND rolcanlogin");
    const qint64 before = admin.Exec(roles).Int(0, 0);
    const TRun again = RunCentral({QStringLiteral("add-station"), Admin, name});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_TRUE(again.Err.contains(QLatin1String("exists already"))) << again.Err.toStdString();
    // The refused add must leave no new login role.
    EXPECT_EQ(admin.Exec(roles).Int(0, 0), before);
}

TEST_F(TNivaraCentralTest, AddReaderPrintsItsPasswordLine)
{
    ASSERT_EQ(RunCentral({QStringLiteral("migrate"), Admin}).ExitCode, 0);
    // Putting the database name in the reader's name keeps readers of different tests apart, since
    // roles belong to the whole server, not to one database.
    const QString name = QStringLiteral("office_%1").arg(Database);
    const TRun run = RunCentral({QStringLiteral("add-reader"), Admin, name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QString pgpass = LastLine(run.Out);
    EXPECT_TRUE(pgpass.startsWith(QStringLiteral("127.0.0.1:%1:%2:%3:").arg(SharedServer->Port()).arg(Database, name)))
        << pgpass.toStdString();

    // The reader connects with only the printed password line in its password file.
    TCentralConnection reader(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3 passfile='%4'")
                                  .arg(SharedServer->Port())
                                  .arg(Database, name, PasswordFile(pgpass)));
    // The view is readable, and empty right after migration.
    EXPECT_EQ(reader.Exec(QStringLiteral("SELECT count(*) FROM nivara.station_results")).Int(0, 0), 0);
    try {
        // The write must fail with RoleNotAllowed; reaching ADD_FAILURE means it went through.
        reader.Exec(QStringLiteral("INSERT INTO nivara.stations (name, login_role) VALUES ('x', 'x')"));
        ADD_FAILURE() << "a reader wrote";
    } catch (const ECentral &error) {
        EXPECT_EQ(error.Problem(), TCentralProblem::RoleNotAllowed);
    }
}

TEST_F(TNivaraCentralTest, FailuresEndWithACodeAndAClearMessage)
{
    // The superuser with a wrong password, as a connection string to this test's database.
    const QString wrongPassword =
        SharedServer->TcpConnInfo(QLatin1String(TPostgresServer::kSuperuser), QStringLiteral("wrong"), Database);
    struct Case {
        const char *What;
        QStringList Args;
        int ExitCode;
        QString ErrPart;
    };
    // Usage errors end with exit code 2 and failures met while running end with 1; no case may
    // print anything to stdout.
    const Case cases[] = {
        {"no arguments", {}, 2, QStringLiteral("usage: nivara-central migrate CONNINFO")},
        {"no connection string", {QStringLiteral("migrate")}, 2, QStringLiteral("usage:")},
        {"an unknown command", {QStringLiteral("drop"), Admin}, 2, QStringLiteral("usage:")},
        {"a connection string libpq cannot read",
         {QStringLiteral("migrate"), QStringLiteral("host=x nosuchkey=1")},
         1,
         QStringLiteral("nivara-central: cannot connect to the database: ")},
        {"the wrong password",
         {QStringLiteral("migrate"), wrongPassword},
         1,
         QStringLiteral("nivara-central: cannot connect to the database: ")},
        {"a station before the schema",
         {QStringLiteral("add-station"), Admin, QStringLiteral("A")},
         1,
         QStringLiteral("run nivara-central migrate first")},
    };
    for (const Case &c : cases) {
        const TRun run = RunCentral(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.What;
        EXPECT_TRUE(run.Err.contains(c.ErrPart)) << c.What << ": " << run.Err.toStdString();
        EXPECT_EQ(run.Out, QString()) << c.What;
    }

    // The schema is created first, so the refusals below come from the name and not from a missing
    // schema.
    ASSERT_EQ(RunCentral({QStringLiteral("migrate"), Admin}).ExitCode, 0);
    // Both an empty name and a name with a line break must be refused with exit code 1.
    for (const QString &name : {QString(), QStringLiteral("two\nlines")}) {
        const TRun run = RunCentral({QStringLiteral("add-station"), Admin, name});
        EXPECT_EQ(run.ExitCode, 1) << name.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String("a station's name is text on one line"))) << run.Err.toStdString();
    }
}

} // namespace
