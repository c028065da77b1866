// Who may do what in the central database: a station adds and reads its own
// rows only and changes nothing; a reader reads everything and writes
// nothing. Each statement runs as the role itself, over TCP with its
// password, as it would from the station or an office.

#include "central/CentralCheck.h"
#include "central/CentralSender.h"
#include "tests/central/CentralFixture.h"

#include <gtest/gtest.h>

namespace {

// Tests the central database's privileges by running SQL as the roles themselves. The fixture adds
// stations A and B and a reader through the administrator's functions, then B and then A each send
// one result with Seq 1 and one label through TCentralSender on a connection of their own. Outcome
// reduces any statement to the SQLSTATE it failed with, or to 'ok:' and its first column joined
// with commas, so each case is one expected string. A's cases try the other station's rows,
// partitions and labels, as well as updates, deletes and schema changes; the reader's cases try
// reads and writes; Admin then confirms what is stored.
class TCentralSecurityTest : public TCentralTest {
protected:
    void SetUp() override
    {
        // If the base SetUp skipped or failed, there is no database to add roles to.
        TCentralTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        A = AddStation(QStringLiteral("A"));
        B = AddStation(QStringLiteral("B"));
        TCentralConnection admin(AdminConnInfo());
        // Role names are cluster-wide in PostgreSQL, so the reader's name includes the test
        // database's name.
        Reader = AddCentralReader(admin, AdminConnInfo(), QStringLiteral("office_%1").arg(Database));
        TCentralConnection b = Connect(B);
        // Both stations use Seq 1 for their result and 2 for their label, so the same numbers live
        // side by side under different stations.
        TCentralSender(b).SendBatch(std::vector{SampleResult(1)}, std::vector{SampleLabel(2, 1, QStringLiteral("B1"))});
        TCentralConnection a = Connect(A);
        TCentralSender(a).SendBatch(std::vector{SampleResult(1)}, std::vector{SampleLabel(2, 1, QStringLiteral("A1"))});
    }

    TCentralStationAccount A, B;
    TCentralAccount Reader;
};

// What a statement did: the error's code, or the first column of its rows.
QString Outcome(TCentralConnection &Connection, const QString &Sql, const std::vector<TCentralParam> &Params = {})
{
    try {
        const TCentralRows rows = Connection.Exec(Sql, Params);
        QStringList values;
        for (int row = 0; row < rows.Count(); ++row)
            values << (rows.Columns() > 0 ? rows.Text(row, 0) : QString());
        return QStringLiteral("ok:") + values.join(QLatin1Char(','));
    } catch (const ECentral &error) {
        // Only the SQLSTATE is compared, so the server's message language does not matter.
        return error.SqlState();
    }
}

constexpr const char *kDenied = "42501"; // insufficient_privilege, also a row-level security violation

TEST_F(TCentralSecurityTest, AStationAddsAndReadsItsOwnRowsAndNothingElse)
{
    TCentralConnection a = Connect(A);
    // Without braces, as the $1::uuid cast in the statements expects.
    const QString bId = B.Station.Id.toString(QUuid::WithoutBraces);
    // Each station's results are a partition of its own.
    const auto partition = [&](const TCentralStationAccount &Station) {
        // Looked up through Admin, which sees every station's row; the partition comes back as
        // text ready to put into SQL.
        return Admin
            .Exec(QStringLiteral("SELECT results_partition::text FROM nivara.stations WHERE id = $1::uuid"),
                  {Station.Station.Id.toString(QUuid::WithoutBraces)})
            .Text(0, 0);
    };
    // %1 is the table to insert into and $1 the station id; the other columns hold fixed values,
    // with seq 50 apart from the fixture's rows.
    const QString insertInto = QStringLiteral(
        "INSERT INTO %1 (station, seq, entered_at, entered_utc_offset, device_number, status, "
        "group_number, value_count, value_bytes, value_numbers, value_decoded, journal_texts, raw_reply, "
        "journal_file, journal_row, content_hash) VALUES ($1::uuid, 50, now(), '0', 1, 0, 1, 0, '{}', '{}', '{}', "
        "'{}', '', '', 1, sha256(''))");
    const QString insertAs = insertInto.arg(QStringLiteral("nivara.results"));
    struct Case {
        const char *What;
        QString Sql;
        std::vector<TCentralParam> Params;
        QString Expected;
    };
    // Writes under another station's id are refused outright, while reading its rows through
    // nivara.results returns none rather than an error: the rows are hidden, not denied. Direct
    // access to B's partition is refused, A's own partition can be read, and no update, delete or
    // truncate is allowed even on A's own rows.
    const Case cases[] = {
        {"writes as another station", insertAs, {bId}, kDenied},
        {"writes into another station's partition", insertInto.arg(partition(B)), {bId}, kDenied},
        {"writes another station's row into its own partition",
         insertInto.arg(partition(A)),
         {bId},
         QStringLiteral("23514")}, // check_violation: the partition's bound
        {"reads another station's partition", QStringLiteral("SELECT count(*) FROM %1").arg(partition(B)), {}, kDenied},
        {"reads its own partition",
         QStringLiteral("SELECT count(*) FROM %1").arg(partition(A)),
         {},
         QStringLiteral("ok:1")},
        {"writes a label as another station",
         QStringLiteral("INSERT INTO nivara.label_events (station, seq, result_seq, label, typed_at, typed_utc_offset, "
                        "content_hash) VALUES ($1::uuid, 51, 1, 'x', now(), '0', sha256(''))"),
         {bId},
         kDenied},
        {"sets the server's time of receipt",
         QStringLiteral("INSERT INTO nivara.label_events (station, seq, result_seq, label, typed_at, typed_utc_offset, "
                        "content_hash, received_at) VALUES (nivara.current_station(), 52, 1, 'x', now(), '0', "
                        "sha256(''), now())"),
         {},
         kDenied},
        {"reads another station's rows",
         QStringLiteral("SELECT count(*) FROM nivara.results WHERE station = $1::uuid"),
         {bId},
         QStringLiteral("ok:0")},
        {"reads its own", QStringLiteral("SELECT label FROM nivara.label_events"), {}, QStringLiteral("ok:A1")},
        {"sees only itself among the stations",
         QStringLiteral("SELECT name FROM nivara.stations"),
         {},
         QStringLiteral("ok:A")},
        // Both stations have a result: through the views it sees its own.
        {"reads a view", QStringLiteral("SELECT count(*) FROM nivara.station_results"), {}, QStringLiteral("ok:1")},
        {"reads another station's totals",
         QStringLiteral("SELECT count(*) FROM nivara.station_totals WHERE station <> $1"),
         {A.Station.Name},
         QStringLiteral("ok:0")},
        {"updates its own", QStringLiteral("UPDATE nivara.results SET journal_row = 9"), {}, kDenied},
        {"updates its own partition", QStringLiteral("UPDATE %1 SET journal_row = 9").arg(partition(A)), {}, kDenied},
        {"deletes from its own partition", QStringLiteral("DELETE FROM %1").arg(partition(A)), {}, kDenied},
        {"deletes its own", QStringLiteral("DELETE FROM nivara.label_events"), {}, kDenied},
        {"truncates", QStringLiteral("TRUNCATE nivara.results"), {}, kDenied},
        {"adds a station", QStringLiteral("SELECT nivara.add_station('C', 'x')"), {}, kDenied},
        {"adds a reader", QStringLiteral("SELECT nivara.add_reader('c', 'x')"), {}, kDenied},
        {"changes the schema", QStringLiteral("CREATE TABLE nivara.mine (x int)"), {}, kDenied},
        {"turns off row security",
         QStringLiteral("ALTER TABLE nivara.results DISABLE ROW LEVEL SECURITY"),
         {},
         QStringLiteral("42501")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Outcome(a, c.Sql, c.Params), c.Expected) << c.What;

    // What B holds is as B sent it.
    EXPECT_EQ(Outcome(Admin, QStringLiteral("SELECT s.name || ':' || r.seq FROM nivara.results r "
                                            "JOIN nivara.stations s ON s.id = r.station ORDER BY 1")),
              QStringLiteral("ok:A:1,B:1"));
    // Only the fixture's two labels, so A's label attempts at seq 51 and 52 added none.
    EXPECT_EQ(Outcome(Admin, QStringLiteral("SELECT count(*) FROM nivara.label_events")), QStringLiteral("ok:2"));
}

TEST_F(TCentralSecurityTest, AReaderReadsEverythingAndWritesNothing)
{
    TCentralConnection reader(WithPassword(Reader.ConnInfo, Reader.Password));
    struct Case {
        const char *What;
        QString Sql;
        QString Expected;
    };
    // station_results gives the station's name, the result's seq and its label, e.g. A:1:A1, for
    // both stations.
    const Case cases[] = {
        {"reads every station's results",
         QStringLiteral("SELECT station || ':' || seq || ':' || label FROM nivara.station_results ORDER BY 1"),
         QStringLiteral("ok:A:1:A1,B:1:B1")},
        {"reads the tables", QStringLiteral("SELECT count(*) FROM nivara.results"), QStringLiteral("ok:2")},
        {"reads the totals", QStringLiteral("SELECT sum(results) FROM nivara.station_totals"), QStringLiteral("ok:2")},
        {"writes", QStringLiteral("INSERT INTO nivara.stations (name, login_role) VALUES ('x', 'x')"), kDenied},
        {"updates", QStringLiteral("UPDATE nivara.label_events SET label = 'x'"), kDenied},
        {"deletes", QStringLiteral("DELETE FROM nivara.results"), kDenied},
        {"adds a station", QStringLiteral("SELECT nivara.add_station('C', 'x')"), kDenied},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Outcome(reader, c.Sql), c.Expected) << c.What;

    // Nor does a reader pass for a station.
    EXPECT_EQ(CheckCentral(reader).Problem, TCentralProblem::RoleNotAllowed);
    try {
        // The sender must refuse with RoleNotAllowed.
        TCentralSender(reader).SendBatch(std::vector{SampleResult(5)}, {});
        ADD_FAILURE() << "a reader sent a result";
    } catch (const ECentral &error) {
        EXPECT_EQ(error.Problem(), TCentralProblem::RoleNotAllowed) << error.Message().toStdString();
    }
    // Still the fixture's two results: the reader's attempt left nothing behind.
    EXPECT_EQ(Outcome(Admin, QStringLiteral("SELECT count(*) FROM nivara.results")), QStringLiteral("ok:2"));
}

} // namespace
