// nivara-central: the administrator's command for the central database the
// stations forward their results to. It applies the schema's migrations,
// adds a station (its own login role with a password made at random, and
// the two things the station needs: its settings file and its line for the
// password file) and adds a role that may only read.

#include "central/CentralAdmin.h"
#include "central/CentralSchema.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <stdexcept>

namespace {

// Printed to stdout for -h or --help, and to stderr with exit code 2 for any other argument shape.
constexpr const char *kUsage = "usage: nivara-central migrate CONNINFO\n"
                               "       nivara-central add-station CONNINFO NAME\n"
                               "       nivara-central add-reader CONNINFO NAME\n"
                               "\n"
                               "CONNINFO is a libpq connection string (key=value pairs or a postgresql:// URI)\n"
                               "of a role that may create roles, such as the database's owner. A station's\n"
                               "connection string names the server as CONNINFO does: give the host and port\n"
                               "the stations reach it by.\n"
                               "\n"
                               "migrate      applies the schema's migrations the database lacks and prints the\n"
                               "             version it is at.\n"
                               "add-station  adds the station NAME with a login role of its own and prints the\n"
                               "             station's settings file NivaraCentral.ini and its password file line.\n"
                               "add-reader   adds the login role NAME, which may only read, and prints its\n"
                               "             password file line.\n";

// Converts to UTF-8 bytes, so names and settings text reach stdout intact whatever the locale.
void Print(const QString &Text)
{
    std::fputs(Text.toUtf8().constData(), stdout);
}

// Applies the migrations up to kCentralSchemaVersion, printing each one's name as the callback
// gets it; comparing the version before and after tells whether anything was applied. Database
// errors come out as ECentral, which main reports.
int Migrate(TCentralConnection &Connection)
{
    const int before = CentralSchemaVersion(Connection);
    const int after = MigrateCentralSchema(Connection, kCentralSchemaVersion, [](const TCentralMigration &migration) {
        Print(QStringLiteral("applied %1\n").arg(QString::fromUtf8(migration.Name.data(), migration.Name.size())));
    });
    if (after == before)
        Print(QStringLiteral("schema version %1, nothing to apply\n").arg(after));
    else
        Print(QStringLiteral("schema version %1\n").arg(after));
    return 0;
}

// Shared by both add commands, whose accounts each carry a password file line.
QString PgpassNote()
{
    return QStringLiteral("Its line for the password file (~/.pgpass, mode 0600, on Linux; "
                          "%APPDATA%\\postgresql\\pgpass.conf on Windows):\n");
}

// Passes the administrator's CONNINFO on, from which the returned account's settings and password
// file line are made; prints the station's id without braces, then the settings file, then the
// password file line.
int AddStation(TCentralConnection &Connection, const QString &ConnInfo, const QString &Name)
{
    const TCentralStationAccount account = AddCentralStation(Connection, ConnInfo, Name);
    Print(QStringLiteral("Station %1 added: id %2, role %3.\n\n")
              .arg(Name, account.Station.Id.toString(QUuid::WithoutBraces), account.Role));
    Print(QStringLiteral("Its settings file NivaraCentral.ini (UTF-8):\n") + account.Settings + QLatin1Char('\n'));
    Print(PgpassNote() + account.PgpassLine + QLatin1Char('\n'));
    return 0;
}

// Like AddStation, but the account carries a connection string instead of a settings file.
int AddReader(TCentralConnection &Connection, const QString &ConnInfo, const QString &Name)
{
    const TCentralAccount account = AddCentralReader(Connection, ConnInfo, Name);
    Print(QStringLiteral("Reader %1 added; it connects with: %2\n\n").arg(Name, account.ConnInfo));
    Print(PgpassNote() + account.PgpassLine + QLatin1Char('\n'));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program's name, so args[0] is the command.
    args.removeFirst();

    // Help only as the sole argument; elsewhere -h is taken as an ordinary argument.
    if (args.size() == 1 && (args[0] == QLatin1String("-h") || args[0] == QLatin1String("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Argument counts must match exactly: migrate takes CONNINFO, the add commands CONNINFO and
    // NAME; one of the three flags is true or the usage ends the run.
    const bool migrate = args.size() == 2 && args[0] == QLatin1String("migrate");
    const bool station = args.size() == 3 && args[0] == QLatin1String("add-station");
    const bool reader = args.size() == 3 && args[0] == QLatin1String("add-reader");
    if (!migrate && !station && !reader) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // CONNINFO is the second argument in every accepted form.
    const QString &connInfo = args[1];
    TCentralConnection connection;
    // A failed connection gets its own message, separate from failures of the command itself.
    try {
        connection.Open(connInfo);
    } catch (const ECentral &error) {
        std::fprintf(stderr, "nivara-central: cannot connect to the database: %s\n", error.what());
        return 1;
    }
    try {
        if (migrate)
            return Migrate(connection);
        // The add commands refuse a database behind the schema this build knows; a newer version
        // passes.
        if (CentralSchemaVersion(connection) < kCentralSchemaVersion) {
            std::fputs("nivara-central: the database's schema is not up to date: run nivara-central migrate first\n",
                       stderr);
            return 1;
        }
        // Migrate has returned already, so not a station means a reader.
        return station ? AddStation(connection, connInfo, args[2]) : AddReader(connection, connInfo, args[2]);
    } catch (const ECentral &error) {
        std::fprintf(stderr, "nivara-central: %s\n", error.what());
        return 1;
    }
}
