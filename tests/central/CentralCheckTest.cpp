// The check of the settings dialog and of every connection: each problem
// told apart by what happened, not by the wording of a message (libpq and
// the server speak the operator's language), and a station named when all
// is well.

#include "central/CentralCheck.h"
#include "tests/central/CentralFixture.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Runs CheckCentral against a real server. The fixture adds a station with a Cyrillic name to the
// migrated database, and a table of connection strings, each with its expected TCentralProblem, is
// run through the check. For each case the message must be empty exactly when no problem is found,
// and a passing check must name the fixture's station. A fixture that skips migration covers a
// database with no schema, one at version 1, and one at the forwarding schema version that must
// still pass. The last test stops the shared server and starts it again, checking both a new and
// an already open connection.
class TCentralCheckTest : public TCentralTest {
protected:
    void SetUp() override
    {
        TCentralTest::SetUp();
        // When the base SetUp skipped the test or failed an assertion there is no database to add
        // a station to, so nothing more is done.
        if (IsSkipped() || HasFatalFailure())
            return;
        Account = AddStation(QStringLiteral("Ферма №1"));
    }

    // Extra goes after the password, so a keyword it repeats, such as host, is the value libpq
    // uses.
    QString StationConnInfo(const QString &Extra = {}) const
    {
        return WithPassword(Account.ConnInfo, Account.Password) + QLatin1Char(' ') + Extra;
    }

    TCentralStationAccount Account;
};

// A port on the loopback on which nobody listens.
int DeadPort()
{
    // The system picks a free port; the port is returned after probe closes it, so a connection to
    // it is meant to be refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // free again once probe is gone
}

TEST_F(TCentralCheckTest, EachProblemIsToldApart)
{
    TCentralConnection admin(AdminConnInfo());
    // Roles belong to the whole PostgreSQL cluster, not to one database, so the reader's name
    // carries the test's database name to stay distinct on the shared server.
    const TCentralAccount reader = AddCentralReader(admin, AdminConnInfo(), QStringLiteral("reader_%1").arg(Database));
    // verify-full checks both that the CA signed the server's certificate and that the certificate
    // names the host connected to; %1 is the CA file.
    const QString tls = QStringLiteral("sslmode=verify-full sslrootcert='%1'");
    struct Case {
        const char *What;
        QString ConnInfo;
        TCentralProblem Expected;
        // The schema version the check demands; only the too-old case asks for one past the
        // newest, so the migrated database falls short.
        int RequiredVersion = kCentralSchemaVersion;
    };
    // Every wrong login, whether the password, its absence or the role, is expected as
    // WrongPassword; both certificate cases as CertificateNotTrusted; the reader and the superuser
    // as RoleNotAllowed, since neither is a station.
    const Case cases[] = {
        {"all is well", StationConnInfo(), TCentralProblem::None},
        {"all is well over TLS with the server's CA", StationConnInfo(tls.arg(Server().CaFile())),
         TCentralProblem::None},
        {"the wrong password", WithPassword(Account.ConnInfo, QStringLiteral("wrong")), TCentralProblem::WrongPassword},
        {"no password at all", Account.ConnInfo + QStringLiteral(" passfile=/nonexistent"),
         TCentralProblem::WrongPassword},
        {"a role nobody made", Server().TcpConnInfo(QStringLiteral("nobody_made_me"), QStringLiteral("x"), Database),
         TCentralProblem::WrongPassword},
        {"a CA that did not sign the server's certificate", StationConnInfo(tls.arg(Server().OtherCaFile())),
         TCentralProblem::CertificateNotTrusted},
        {"a name the certificate is not for",
         StationConnInfo(tls.arg(Server().CaFile()) + QStringLiteral(" host=central.example hostaddr=127.0.0.1")),
         TCentralProblem::CertificateNotTrusted},
        {"nobody listens", QStringLiteral("host=127.0.0.1 port=%1 user=x password=y dbname=z").arg(DeadPort()),
         TCentralProblem::ServerUnreachable},
        {"a schema older than this program needs", StationConnInfo(), TCentralProblem::SchemaTooOld,
         kCentralSchemaVersion + 1},
        {"a reader's role", WithPassword(reader.ConnInfo, reader.Password), TCentralProblem::RoleNotAllowed},
        {"the superuser, who is no station", AdminConnInfo(), TCentralProblem::RoleNotAllowed},
        {"a connection string libpq cannot read", QStringLiteral("host=x nosuchkey=1"), TCentralProblem::Other},
    };
    for (const Case &c : cases) {
        const TCentralCheck check = CheckCentral(c.ConnInfo, c.RequiredVersion);
        EXPECT_EQ(check.Problem, c.Expected) << c.What << ": " << check.Message.toStdString();
        // A message is required with every problem and forbidden without one.
        EXPECT_EQ(check.Message.isEmpty(), c.Expected == TCentralProblem::None) << c.What;
        if (c.Expected == TCentralProblem::None) {
            EXPECT_EQ(check.Station, Account.Station) << c.What;
        }
    }
    // The Cyrillic name must survive the trip into the database and back, and the station must
    // have a real id.
    EXPECT_EQ(Account.Station.Name, QStringLiteral("Ферма №1"));
    EXPECT_FALSE(Account.Station.Id.isNull());
}

// Leaves the test's database without the nivara schema, so these tests start at version 0.
class TUnmigratedCheckTest : public TCentralTest {
protected:
    bool Migrated() const override { return false; }
};

TEST_F(TUnmigratedCheckTest, ADatabaseWithoutTheSchemaOrWithAnOldOneIsTooOld)
{
    const QString admin = AdminConnInfo();
    TCentralCheck check = CheckCentral(admin);
    EXPECT_EQ(check.Problem, TCentralProblem::SchemaTooOld) << check.Message.toStdString();
    // With no schema at all the check reports version 0 and SchemaTooOld rather than some other
    // problem.
    EXPECT_EQ(check.SchemaVersion, 0);
    // Only the first migration is applied, so the schema exists but is still too old.
    MigrateCentralSchema(Admin, 1);
    check = CheckCentral(admin);
    EXPECT_EQ(check.Problem, TCentralProblem::SchemaTooOld) << check.Message.toStdString();
    EXPECT_EQ(check.SchemaVersion, 1);
}

// A station updated before its server was migrated goes on forwarding: the
// link asks for the schema forwarding needs, not the newest.
TEST_F(TUnmigratedCheckTest, AStationGoesOnWithAServerAtTheForwardingSchema)
{
    MigrateCentralSchema(Admin, kCentralForwardingSchemaVersion);
    const TCentralStationAccount account = AddStation(QStringLiteral("Ферма №2"));
    // No required version is given here, and the check passes against a server migrated only to
    // the forwarding schema version.
    const TCentralCheck check = CheckCentral(WithPassword(account.ConnInfo, account.Password));
    EXPECT_EQ(check.Problem, TCentralProblem::None) << check.Message.toStdString();
    EXPECT_EQ(check.SchemaVersion, kCentralForwardingSchemaVersion);
}

TEST_F(TCentralCheckTest, AServerThatWentDownIsUnreachableAndBackItIsWell)
{
    // Opened before the stop so that the check on an already open connection can be tried too.
    TCentralConnection station(StationConnInfo());
    Server().Stop();
    TCentralCheck check = CheckCentral(StationConnInfo());
    EXPECT_EQ(check.Problem, TCentralProblem::ServerUnreachable) << check.Message.toStdString();
    // An open connection whose server has gone must give the same answer as a new one.
    check = CheckCentral(station);
    EXPECT_EQ(check.Problem, TCentralProblem::ServerUnreachable) << check.Message.toStdString();

    // Later tests would restart the server in SetUp anyway, but here the restart is part of what
    // is checked.
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    check = CheckCentral(StationConnInfo());
    EXPECT_EQ(check.Problem, TCentralProblem::None) << check.Message.toStdString();
    EXPECT_EQ(check.Station, Account.Station);
    EXPECT_EQ(check.SchemaVersion, kCentralSchemaVersion);
}

} // namespace
