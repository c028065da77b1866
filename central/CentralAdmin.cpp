/*
 * Creates the central database's station and read-only accounts through the administrator's
 * connection, and turns each into what a client needs to log in. Each public function checks the
 * name, makes a random password with NewCentralPassword, and sends only its SCRAM verifier to a
 * server-side function. Rethrow turns a refused duplicate name into a plain message. Account then
 * derives the new role's connection string and pgpass line from the administrator's string,
 * filling host, port and database from the live connection where the string leaves them out.
 */
#include "central/CentralAdmin.h"

#include "central/CentralConnInfo.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// Rejects empty text and any character in Unicode's control category, so a newline or tab never
// reaches a role name, a settings line or a pgpass line.
bool Printable(const QString &Text)
{
    return !Text.isEmpty() &&
           std::none_of(Text.begin(), Text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Starts from the administrator's own string so that its other settings carry over. It drops user,
// password and passfile so the administrator's credentials are not inherited; the new password
// goes only into the pgpass line.
TCentralAccount Account(TCentralConnection &Admin, const QString &AdminConnInfo, const QString &Role,
                        const QString &Password)
{
    TCentralConnParams params = ParseCentralConnInfo(AdminConnInfo);
    for (const char *keyword : {"user", "password", "passfile"})
        SetCentralConnValue(params, QLatin1String(keyword), QString());
    // A string that names neither host nor hostaddr gets the host the live connection reached, so
    // the account's string stands on its own.
    if (CentralConnValue(params, QStringLiteral("host")).isEmpty() &&
        CentralConnValue(params, QStringLiteral("hostaddr")).isEmpty())
        SetCentralConnValue(params, QStringLiteral("host"), Admin.Host());
    if (CentralConnValue(params, QStringLiteral("port")).isEmpty())
        SetCentralConnValue(params, QStringLiteral("port"), Admin.Port());
    if (CentralConnValue(params, QStringLiteral("dbname")).isEmpty())
        SetCentralConnValue(params, QStringLiteral("dbname"), Admin.DatabaseName());
    SetCentralConnValue(params, QStringLiteral("user"), Role);

    // The password file matches the host as the connection string names it
    // (hostaddr when no host is named); a list of hosts takes any.
    QString host = CentralConnValue(params, QStringLiteral("host"));
    if (host.isEmpty())
        host = CentralConnValue(params, QStringLiteral("hostaddr"));
    if (host.contains(QLatin1Char(',')))
        host = QStringLiteral("*");
    QString port = CentralConnValue(params, QStringLiteral("port"));
    // A port list such as 5432,5433 likewise becomes * in the port field.
    if (port.contains(QLatin1Char(',')))
        port = QStringLiteral("*");
    return {Role, Password, FormatCentralConnInfo(params),
            CentralPgpassLine(host, port, CentralConnValue(params, QStringLiteral("dbname")), Role, Password)};
}

// The server's refusal of a name that is taken, said plainly.
[[noreturn]] void Rethrow(const ECentral &Error, const QString &Taken)
{
    // Only these two SQLSTATE codes become the plain message with TCentralProblem::Other, and the
    // code is kept in the new exception; every other error is rethrown unchanged.
    if (Error.SqlState() == QLatin1String("23505") || Error.SqlState() == QLatin1String("42710"))
        throw ECentral(TCentralProblem::Other, Taken, Error.SqlState());
    throw Error;
}

} // namespace

QString NewCentralPassword()
{
    // The alphabet has 62 characters and bounded() draws uniformly from 0 to 61, so each character
    // carries just under 6 bits, about 190 bits for all 32.
    static const QLatin1String alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString password;
    for (int i = 0; i < 32; ++i)
        password += alphabet[qsizetype(QRandomGenerator::system()->bounded(quint32(alphabet.size())))];
    return password;
}

TCentralStationAccount AddCentralStation(TCentralConnection &Admin, const QString &AdminConnInfo, const QString &Name)
{
    // Checked before any password is made or the server is asked, so a bad name costs no round
    // trip.
    if (!Printable(Name))
        throw ECentral(TCentralProblem::Other, QStringLiteral("a station's name is text on one line"));
    const QString password = NewCentralPassword();
    TCentralRows rows;
    try {
        // The station's role name comes back from the server only in the result (column 1, with
        // the station's id in column 0), so the verifier is made without a role name.
        rows = Admin.Exec(QStringLiteral("SELECT new_station, new_role FROM nivara.add_station($1::text, $2::text)"),
                          {Name, QString::fromLatin1(Admin.PasswordVerifier(password, QString()))});
    } catch (const ECentral &error) {
        Rethrow(error, QStringLiteral("a station named %1 exists already").arg(Name));
    }
    TCentralStationAccount account;
    // Assigning through a TCentralAccount reference fills only the base part, leaving Station and
    // Settings to the next lines.
    static_cast<TCentralAccount &>(account) = Account(Admin, AdminConnInfo, rows.Text(0, 1), password);
    account.Station = {QUuid::fromString(rows.Text(0, 0)), Name};
    // Values are written as they are, with no quoting. Example: name Lab 1 gives the lines
    // [Central], Station=Lab 1 and Database= followed by the account's whole connection string.
    account.Settings = QStringLiteral("[Central]\nStation=%1\nDatabase=%2\n").arg(Name, account.ConnInfo);
    return account;
}

TCentralAccount AddCentralReader(TCentralConnection &Admin, const QString &AdminConnInfo, const QString &Role)
{
    // The limit is on UTF-8 bytes, not characters: a Cyrillic name of 32 letters takes 64 bytes
    // and is refused.
    if (!Printable(Role) || Role.toUtf8().size() > 63)
        throw ECentral(TCentralProblem::Other, QStringLiteral("a role's name is one line of at most 63 bytes"));
    const QString password = NewCentralPassword();
    try {
        Admin.Exec(QStringLiteral("SELECT nivara.add_reader($1::text, $2::text)"),
                   {Role, QString::fromLatin1(Admin.PasswordVerifier(password, Role))});
    } catch (const ECentral &error) {
        Rethrow(error, QStringLiteral("a role named %1 exists already").arg(Role));
    }
    return Account(Admin, AdminConnInfo, Role, password);
}
