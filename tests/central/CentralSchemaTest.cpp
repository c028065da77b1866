// The schema's migrations: numbered in order, each applied once in a
// transaction of its own and recorded, applied again without any change,
// by two programs at once without a quarrel, and not at all when one fails.

#include "central/CentralSchema.h"
#include "tests/central/CentralFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Tests the schema migrations from CentralMigrations against a fresh, unmigrated database.
// SchemaFingerprint turns the nivara namespace's catalog entries and the schema_version table into
// one sorted text, so two states can be compared whole; Recorded lists the versions in
// schema_version. The tests check that migrations are numbered and named in order, and that
// applying up to a version runs just the missing ones and repeats nothing. Two threads on their
// own connections must both end at the newest version with each migration recorded once, and a
// migration refused midway must leave neither the schema nor a version behind.
class TUnmigratedTest : public TCentralTest {
protected:
    bool Migrated() const override { return false; }
};

// Everything the schema consists of, as text: relations, columns, views,
// functions, constraints, policies, privileges, the recorded versions.
QString SchemaFingerprint(TCentralConnection &Connection)
{
    // Lines are sorted before they are joined, so catalog order does not matter; function bodies
    // enter as md5 hashes, and each recorded version's applied_at is included, so re-applying a
    // migration would show.
    return Connection
        .Exec(QStringLiteral(R"sql(
SELECT string_agg(x, E'\n' ORDER BY x) FROM (
    SELECT 'rel ' || relname || ' ' || relkind::text || ' ' || coalesce(relacl::text, '') || ' ' || relrowsecurity
           || coalesce(' ' || pg_get_viewdef(oid), '')
    FROM pg_class WHERE relnamespace = 'nivara'::regnamespace
    UNION ALL
    SELECT 'col ' || attrelid::regclass || '.' || attname || ' ' || format_type(atttypid, atttypmod)
           || coalesce(' ' || attacl::text, '') || coalesce(' ' || pg_get_expr(d.adbin, d.adrelid), '')
    FROM pg_attribute LEFT JOIN pg_attrdef d ON d.adrelid = attrelid AND d.adnum = attnum
    WHERE attrelid IN (SELECT oid FROM pg_class WHERE relnamespace = 'nivara'::regnamespace)
      AND attnum > 0 AND NOT attisdropped
    UNION ALL
    SELECT 'fn ' || oid::regprocedure || ' ' || coalesce(proacl::text, '') || ' ' || md5(prosrc)
    FROM pg_proc WHERE pronamespace = 'nivara'::regnamespace
    UNION ALL
    SELECT 'con ' || conname || ' ' || pg_get_constraintdef(oid)
    FROM pg_constraint WHERE connamespace = 'nivara'::regnamespace
    UNION ALL
    SELECT 'pol ' || polname || ' ' || polrelid::regclass || ' ' || polroles::regrole[]::text || ' '
           || coalesce(pg_get_expr(polqual, polrelid), '') || ' ' || coalesce(pg_get_expr(polwithcheck, polrelid), '')
    FROM pg_policy
    UNION ALL
    SELECT 'ver ' || version || ' ' || name || ' ' || applied_at FROM nivara.schema_version
) f(x)
)sql"))
        .Text(0, 0);
}

// Rows come as version and name, ordered by version, e.g. 1 0001_tables.
QStringList Recorded(TCentralConnection &Connection)
{
    const TCentralRows rows =
        Connection.Exec(QStringLiteral("SELECT version || ' ' || name FROM nivara.schema_version ORDER BY version"));
    QStringList recorded;
    for (int row = 0; row < rows.Count(); ++row)
        recorded << rows.Text(row, 0);
    return recorded;
}

TEST(CentralSchema, MigrationsAreNumberedFromOneInOrder)
{
    const auto migrations = CentralMigrations();
    // One migration per schema version, with none skipped.
    ASSERT_EQ(int(migrations.size()), kCentralSchemaVersion);
    for (size_t i = 0; i < migrations.size(); ++i) {
        EXPECT_EQ(migrations[i].Version, int(i + 1));
        // The name starts with the version in four zero-padded digits and an underscore: the third
        // migration starts with 0003_.
        EXPECT_EQ(migrations[i].Name.substr(0, 5),
                  QStringLiteral("%1_").arg(i + 1, 4, 10, QLatin1Char('0')).toStdString());
        // Every migration's SQL has at least one semicolon, so at least one statement end.
        EXPECT_NE(migrations[i].Sql.find(';'), std::string_view::npos) << migrations[i].Name;
    }
}

TEST_F(TUnmigratedTest, EachMigrationIsAppliedOnceAndAgainChangesNothing)
{
    EXPECT_EQ(CentralSchemaVersion(Admin), 0);
    QStringList applied;
    // Collects each migration's name as it is applied, so the test sees which ran and in what
    // order.
    const auto note = [&](const TCentralMigration &m) { applied << QString::fromUtf8(m.Name.data(), m.Name.size()); };

    EXPECT_EQ(MigrateCentralSchema(Admin, 1, note), 1);
    EXPECT_EQ(applied, QStringList{QStringLiteral("0001_tables")});
    // After migration 1 alone, the view made by a later migration does not yet exist.
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT to_regclass('nivara.station_results') IS NULL")).Bool(0, 0), true);

    // Asked for the newest version, only the two missing migrations run.
    EXPECT_EQ(MigrateCentralSchema(Admin, kCentralSchemaVersion, note), kCentralSchemaVersion);
    EXPECT_EQ(applied, (QStringList{QStringLiteral("0001_tables"), QStringLiteral("0002_views"),
                                    QStringLiteral("0003_views_for_stations")}));
    EXPECT_EQ(Recorded(Admin), (QStringList{QStringLiteral("1 0001_tables"), QStringLiteral("2 0002_views"),
                                            QStringLiteral("3 0003_views_for_stations")}));
    const QString fingerprint = SchemaFingerprint(Admin);
    EXPECT_TRUE(fingerprint.contains(QLatin1String("rel station_results v"))) << fingerprint.toStdString();

    // Again, and from a connection of its own: nothing is applied or changed.
    TCentralConnection again(Server().SuperuserConnInfo(Database));
    applied.clear();
    EXPECT_EQ(MigrateCentralSchema(again, kCentralSchemaVersion, note), kCentralSchemaVersion);
    EXPECT_EQ(applied, QStringList{});
    // The same fingerprint, applied_at included, means nothing was redone.
    EXPECT_EQ(SchemaFingerprint(again), fingerprint);
}

TEST_F(TUnmigratedTest, TwoProgramsMigratingAtOnceApplyEachMigrationOnce)
{
    // Each thread writes only its own slot, and the main thread reads them only after join.
    int versions[2] = {};
    QString failures[2];
    std::thread programs[2];
    for (int i = 0; i < 2; ++i)
        programs[i] = std::thread([&, i] {
            try {
                // Each thread opens a connection of its own.
                TCentralConnection connection(Server().SuperuserConnInfo(Database));
                versions[i] = MigrateCentralSchema(connection);
            } catch (const ECentral &error) {
                failures[i] = error.Message();
            }
        });
    for (std::thread &program : programs)
        program.join();
    for (int i = 0; i < 2; ++i) {
        // An empty failure text means that thread's migration did not throw.
        EXPECT_EQ(failures[i], QString());
        EXPECT_EQ(versions[i], kCentralSchemaVersion);
    }
    // Three rows, one per migration, so neither thread applied one the other had already applied.
    EXPECT_EQ(Recorded(Admin), (QStringList{QStringLiteral("1 0001_tables"), QStringLiteral("2 0002_views"),
                                            QStringLiteral("3 0003_views_for_stations")}));
}

TEST_F(TUnmigratedTest, AMigrationThatFailsLeavesNothingOfItself)
{
    // The first migration's last statement is refused.
    Admin.ExecScript(QStringLiteral(R"sql(
CREATE FUNCTION public.refuse_add_reader() RETURNS event_trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT FROM pg_event_trigger_ddl_commands() WHERE object_identity LIKE 'nivara.add_reader(%') THEN
        RAISE EXCEPTION 'refused';
    END IF;
END $$;
CREATE EVENT TRIGGER refuse_add_reader ON ddl_command_end EXECUTE FUNCTION public.refuse_add_reader();
)sql"));
    EXPECT_THROW(MigrateCentralSchema(Admin), ECentral);
    // The failure must leave the connection usable.
    EXPECT_TRUE(Admin.IsOpen());
    // No nivara schema and version 0: the failed migration's earlier statements were rolled back
    // with it.
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'nivara'")).Int(0, 0), 0);
    EXPECT_EQ(CentralSchemaVersion(Admin), 0);

    Admin.Exec(QStringLiteral("DROP EVENT TRIGGER refuse_add_reader"));
    // Once the trigger is gone, the same migrations go through from the start.
    EXPECT_EQ(MigrateCentralSchema(Admin), kCentralSchemaVersion);
}

} // namespace
