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

void Unlock(TCentralConnection &Connection)
{
    try {
        Connection.Exec(QStringLiteral("SELECT pg_advisory_unlock($1::bigint)"), {kMigrationLock});
        Connection.Exec(QStringLiteral("RESET statement_timeout"));
    } catch (const ECentral &) {
        // The connection is gone; so is its lock.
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
    // Held by the session across the migrations' transactions: each of them
    // then starts after the lock is won, and so sees what another program
    // committed meanwhile (a lock taken inside a transaction would leave
    // that transaction with the catalog as it knew it before).
    // A migration may take long on a large database, and so may waiting
    // for another program's: the link's time limit is not for them.
    Connection.Exec(QStringLiteral("SET statement_timeout = 0"));
    Connection.Exec(QStringLiteral("SELECT pg_advisory_lock($1::bigint)"), {kMigrationLock});
    try {
        int version = CentralSchemaVersion(Connection);
        for (const TCentralMigration &migration : CentralMigrations()) {
            if (migration.Version > UpTo)
                break;
            if (migration.Version <= version)
                continue;
            Connection.Exec(QStringLiteral("BEGIN"));
            try {
                Connection.ExecScript(QString::fromUtf8(migration.Sql.data(), qsizetype(migration.Sql.size())));
                Connection.Exec(
                    QStringLiteral("INSERT INTO nivara.schema_version (version, name) "
                                   "VALUES ($1::integer, $2::text)"),
                    {migration.Version, QString::fromUtf8(migration.Name.data(), qsizetype(migration.Name.size()))});
                Connection.Exec(QStringLiteral("COMMIT"));
            } catch (const ECentral &) {
                RollBack(Connection);
                throw;
            }
            version = migration.Version;
            if (Applied)
                Applied(migration);
        }
        Unlock(Connection);
        return version;
    } catch (const ECentral &) {
        Unlock(Connection);
        throw;
    }
}
