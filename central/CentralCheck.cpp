/*
 * Answers whether a connection can forward this station's results: the schema must be at least the
 * required version, and the logged-in role must map to exactly one station. The connection-taking
 * CheckCentral runs these two queries in that order and copies any ECentral into the result's
 * problem and message. The string-taking one first opens a connection and reports a failed open
 * the same way.
 */
#include "central/CentralCheck.h"

TCentralStation CentralStationOf(TCentralConnection &Connection)
{
    const TCentralRows rows =
        Connection.Exec(QStringLiteral("SELECT id, name FROM nivara.stations WHERE id = nivara.current_station()"));
    // Zero rows and more than one row both count as no station for this role.
    if (rows.Count() != 1)
        throw ECentral(TCentralProblem::RoleNotAllowed,
                       QStringLiteral("role %1 logs in for no station").arg(Connection.UserName()));
    return {QUuid::fromString(rows.Text(0, 0)), rows.Text(0, 1)};
}

TCentralCheck CheckCentral(TCentralConnection &Connection, int RequiredVersion)
{
    TCentralCheck check;
    try {
        check.SchemaVersion = CentralSchemaVersion(Connection);
        if (check.SchemaVersion < RequiredVersion) {
            check.Problem = TCentralProblem::SchemaTooOld;
            check.Message = QStringLiteral("the database's schema is at version %1, this program needs %2")
                                .arg(check.SchemaVersion)
                                .arg(RequiredVersion);
            // An old schema stops before the station query, so Station stays empty.
            return check;
        }
        check.Station = CentralStationOf(Connection);
    } catch (const ECentral &error) {
        check.Problem = error.Problem();
        check.Message = error.Message();
    }
    return check;
}

TCentralCheck CheckCentral(const QString &ConnInfo, int RequiredVersion)
{
    TCentralConnection connection;
    try {
        connection.Open(ConnInfo);
    } catch (const ECentral &error) {
        TCentralCheck check;
        check.Problem = error.Problem();
        check.Message = error.Message();
        return check;
    }
    return CheckCentral(connection, RequiredVersion);
}
