#include "central/CentralSchema.h"

namespace {

// The advisory lock that lets one migrating program at a time in: "nivara".
constexpr qint64 kMigrationLock = 0x6E6976617261;

void RollBack(TCentralConnection &Connection)
{
    try {
        Connection.Exec(QStringLiteral("ROLLBACK"));
    } catch (const ECentral &) {
        // The connection is gone; so is the transaction.
    }
}

} // namespace

int CentralSchemaVersion(TCentralConnection &Connection)
{
    const TCentralRows table =
        Connection.Exec(QStringLiteral("SELECT to_regclass('nivara.schema_version') IS NOT NULL"));
    if (!table.Bool(0, 0))
        return 0;
    const TCentralRows version =
        Connection.Exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM nivara.schema_version"));
    return int(version.Int(0, 0));
}

int MigrateCentralSchema(TCentralConnection &Connection, int UpTo,
                         const std::function<void(const TCentralMigration &)> &Applied)
{
    int version = CentralSchemaVersion(Connection);
    for (const TCentralMigration &migration : CentralMigrations()) {
        if (migration.Version > UpTo)
            break;
        if (migration.Version <= version)
            continue;
        Connection.Exec(QStringLiteral("BEGIN"));
        try {
            Connection.Exec(QStringLiteral("SELECT pg_advisory_xact_lock($1::bigint)"), {kMigrationLock});
            // Another program may have applied it while this one waited.
            if (const int now = CentralSchemaVersion(Connection); now >= migration.Version) {
                Connection.Exec(QStringLiteral("COMMIT"));
                version = now;
                continue;
            }
            Connection.ExecScript(QString::fromUtf8(migration.Sql.data(), qsizetype(migration.Sql.size())));
            Connection.Exec(QStringLiteral("INSERT INTO nivara.schema_version (version, name) "
                                           "VALUES ($1::integer, $2::text)"),
                            {migration.Version,
                             QString::fromUtf8(migration.Name.data(), qsizetype(migration.Name.size()))});
            Connection.Exec(QStringLiteral("COMMIT"));
        } catch (const ECentral &) {
            RollBack(Connection);
            throw;
        }
        version = migration.Version;
        if (Applied)
            Applied(migration);
    }
    return version;
}
