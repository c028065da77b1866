// The sender: what a station sends is stored as it was sent, once however
// often it is sent, a seq the server holds with other content is reported
// (never dropped in silence, never overwritten), a batch that fails leaves
// nothing, and the station learns what the server holds.

#include "central/CentralSender.h"
#include "tests/central/CentralFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Every test starts from the base fixture's setup, then registers one station account and opens
// that station's own connection; Admin, from the base fixture, is used to read back what the
// server stored.
class TCentralSenderTest : public TCentralTest {
protected:
    void SetUp() override
    {
        TCentralTest::SetUp();
        // Stop here when the base setup skipped the test or failed fatally, so no station is added
        // to a server that was never prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        Account = AddStation(QStringLiteral("Ферма «Север»"));
        Station = Connect(Account);
    }

    // Counts the rows of a table in the nivara schema; Table is pasted into the SQL text, so only
    // fixed names from these tests belong here.
    qint64 Count(const char *Table)
    {
        return Admin.Exec(QStringLiteral("SELECT count(*) FROM nivara.%1").arg(QLatin1String(Table))).Int(0, 0);
    }

    TCentralStationAccount Account;
    TCentralConnection Station;
};

// Builds the expected seqs with the same type as Confirmed and Conflicting so EXPECT_EQ can
// compare them directly; an empty list gives an empty vector.
std::vector<qint64> Seqs(std::initializer_list<qint64> List)
{
    return List;
}

TEST_F(TCentralSenderTest, WhatIsSentIsStoredAsItWasSent)
{
    TCentralResult full = SampleResult(7);
    // The fifth value is made undecodable while keeping eight raw bytes, and the hash is
    // recomputed after each change so it matches the content that the stored row is later compared
    // against.
    full.Values[4].Decoded.reset(); // did not decode
    full.Values[4].Raw = {0x80, 0x80, 0x80, 0x80, 0x80, 0x7E, 0x80, 0x80};
    full.ContentHash = CentralContentHash(full);
    // Only four values and no journal texts, to show that shorter value arrays and an empty text
    // array are stored as sent.
    TCentralResult fourValues = SampleResult(8, 4);
    fourValues.JournalTexts.clear();
    fourValues.ContentHash = CentralContentHash(fourValues);
    // The hash is cleared, yet the stored content_hash is still expected to equal
    // CentralContentHash(sent), so a missing hash is filled in on the way to the server.
    TCentralResult noHash = SampleResult(9, 6);
    noHash.ContentHash.clear();
    // The label mixes quotes, a backslash and braces, which array literals and COPY text escape,
    // so reading it back unchanged checks that escaping.
    const TCentralLabel label = SampleLabel(10, 7, QStringLiteral("Иванов «Луг» 'x' \\ {a,b}"), 90);

    const std::vector<TCentralResult> results = {full, fourValues, noHash};

    // Both ways into the server: straight into the station's partition (a
    // batch newer than all the server holds), and through the staging table
    // (a station that has sent a higher seq already).
    TCentralStationAccount older = AddStation(QStringLiteral("Юг"));
    // This station first sends a label with seq 20, so the later batch's seqs 7 to 10 lie below
    // what it holds and go through the staging table; Account has sent nothing, so its batch goes
    // straight in.
    TCentralConnection olderConnection = Connect(older);
    TCentralSender(olderConnection).SendBatch({}, std::vector{SampleLabel(20, 1, QStringLiteral("раньше"))});
    for (const auto &[account, connection] : {std::pair{&Account, &Station}, std::pair{&older, &olderConnection}}) {
        SCOPED_TRACE(account->Station.Name.toStdString());
        const QString station = account->Station.Id.toString(QUuid::WithoutBraces);
        // The same batch goes to each station in turn, and SCOPED_TRACE names the station whose
        // checks fail.
        const TCentralBatchOutcome outcome = TCentralSender(*connection).SendBatch(results, std::vector{label});
        // Confirmed holds result and label seqs together in ascending order: the results 7, 8 and
        // 9, then the label 10.
        EXPECT_EQ(outcome.Confirmed, Seqs({7, 8, 9, 10}));
        EXPECT_EQ(outcome.Conflicting, Seqs({}));

        for (const TCentralResult &sent : results) {
            // Reads the stored row back with the instant as epoch milliseconds, the offset as
            // seconds, and the wall-clock time at that offset, so both the instant and the offset
            // are checked.
            const TCentralRows row = Admin.Exec(
                QStringLiteral(
                    "SELECT s.name, (extract(epoch FROM r.entered_at) * 1000)::bigint, "
                    "       extract(epoch FROM r.entered_utc_offset)::integer, "
                    "       (r.entered_at AT TIME ZONE r.entered_utc_offset)::text, r.device_number, r.status, "
                    "       r.group_number, r.value_count, r.raw_reply, r.journal_file, r.journal_row, "
                    "       r.content_hash, r.received_at <= now() "
                    "FROM nivara.results r JOIN nivara.stations s ON s.id = r.station "
                    "WHERE r.seq = $1::bigint AND r.station = $2::uuid"),
                {sent.Seq, station});
            ASSERT_EQ(row.Count(), 1) << sent.Seq;
            EXPECT_EQ(row.Text(0, 0), account->Station.Name);
            EXPECT_EQ(row.Int(0, 1), sent.EnteredAt.toMSecsSinceEpoch());
            // Every sample is expected to be stored with an offset of 3 * 3600 = 10800 seconds.
            EXPECT_EQ(row.Int(0, 2), 3 * 3600);
            EXPECT_EQ(row.Text(0, 3), sent.EnteredAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            EXPECT_EQ(row.Int(0, 4), sent.DevNumber);
            EXPECT_EQ(row.Int(0, 5), sent.Status);
            EXPECT_EQ(row.Int(0, 6), sent.GroupNumber);
            EXPECT_EQ(row.Int(0, 7), sent.ValueCount);
            EXPECT_EQ(row.Bytes(0, 8), sent.RawReply);
            EXPECT_EQ(row.Text(0, 9), sent.JournalFileName);
            EXPECT_EQ(row.Int(0, 10), sent.JournalRow);
            EXPECT_EQ(row.Bytes(0, 11), CentralContentHash(sent));
            // received_at is set by the server and must not lie after the moment of this check.
            EXPECT_TRUE(row.Bool(0, 12));

            // unnest over the three parallel arrays WITH ORDINALITY yields one row per value
            // position in order; the count must equal ValueCount, so the arrays are not padded
            // out.
            const TCentralRows values = Admin.Exec(
                QStringLiteral("SELECT b, n::text, d FROM nivara.results r, "
                               "unnest(r.value_bytes, r.value_numbers, r.value_decoded) WITH ORDINALITY u(b, n, d, i) "
                               "WHERE r.seq = $1::bigint AND r.station = $2::uuid ORDER BY i"),
                {sent.Seq, station});
            ASSERT_EQ(values.Count(), sent.ValueCount);
            for (int i = 0; i < sent.ValueCount; ++i) {
                const TCentralValue &value = sent.Values[size_t(i)];
                // All eight raw bytes are stored for every value, including the one that did not
                // decode.
                EXPECT_EQ(values.Bytes(i, 0), QByteArray(reinterpret_cast<const char *>(value.Raw.data()), 8)) << i;
                // value_numbers is NULL exactly where decoding failed, and value_decoded mirrors
                // has_value.
                EXPECT_EQ(values.IsNull(i, 1), !value.Decoded) << i;
                if (value.Decoded) {
                    EXPECT_EQ(values.Text(i, 1).toDouble(), *value.Decoded) << i;
                }
                EXPECT_EQ(values.Bool(i, 2), value.Decoded.has_value()) << i;
            }
            // Journal texts come back in their order; for fourValues there are no rows, which
            // compares equal to the empty list that was sent.
            const TCentralRows texts = Admin.Exec(
                QStringLiteral("SELECT t FROM nivara.results r, unnest(r.journal_texts) WITH ORDINALITY u(t, i) "
                               "WHERE r.seq = $1::bigint AND r.station = $2::uuid ORDER BY i"),
                {sent.Seq, station});
            QStringList stored;
            for (int i = 0; i < texts.Count(); ++i)
                stored << texts.Text(i, 0);
            EXPECT_EQ(stored, sent.JournalTexts);
        }

        // Seq 10 is a label event, and its result_seq must be 7, the result it names.
        const TCentralRows labelRow =
            Admin.Exec(QStringLiteral("SELECT result_seq, label, (extract(epoch FROM typed_at) * 1000)::bigint, "
                                      "       extract(epoch FROM typed_utc_offset)::integer, content_hash "
                                      "FROM nivara.label_events WHERE seq = 10 AND station = $1::uuid"),
                       {station});
        ASSERT_EQ(labelRow.Count(), 1);
        EXPECT_EQ(labelRow.Int(0, 0), 7);
        EXPECT_EQ(labelRow.Text(0, 1), label.Label);
        EXPECT_EQ(labelRow.Int(0, 2), label.TypedAt.toMSecsSinceEpoch());
        EXPECT_EQ(labelRow.Int(0, 3), 3 * 3600);
        EXPECT_EQ(labelRow.Bytes(0, 4), CentralContentHash(label));
    }
}

TEST_F(TCentralSenderTest, ABatchSentAgainChangesNothing)
{
    TCentralSender sender(Station);
    std::vector<TCentralResult> results;
    for (qint64 seq = 1; seq <= 3; ++seq)
        results.push_back(SampleResult(seq));
    const std::vector<TCentralLabel> labels = {SampleLabel(4, 1, QStringLiteral("A")),
                                               SampleLabel(5, 2, QStringLiteral("B"))};
    // The first send stores three results and two labels, and confirms all five seqs.
    EXPECT_EQ(sender.SendBatch(results, labels).Confirmed, Seqs({1, 2, 3, 4, 5}));
    // Each row's received_at is kept as text, so a repeat send can be shown to leave the rows
    // untouched rather than rewrite them.
    const QString received = Admin
                                 .Exec(QStringLiteral("SELECT string_agg(received_at::text, ',' ORDER BY seq) "
                                                      "FROM nivara.results"))
                                 .Text(0, 0);

    // Sending the identical batch again confirms every seq, reports no conflict, adds no rows and
    // keeps received_at as it was.
    const TCentralBatchOutcome again = sender.SendBatch(results, labels);
    EXPECT_EQ(again.Confirmed, Seqs({1, 2, 3, 4, 5}));
    EXPECT_EQ(again.Conflicting, Seqs({}));
    EXPECT_EQ(Count("results"), 3);
    EXPECT_EQ(Count("label_events"), 2);
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT string_agg(received_at::text, ',' ORDER BY seq) FROM nivara.results"))
                  .Text(0, 0),
              received);

    // Partly known, partly new; and a batch far larger than one piece of COPY.
    std::vector<TCentralResult> more;
    // Seqs 2 to 6000 without 4 and 5, which are labels: 2 and 3 are already held and 5995 are new,
    // so 5997 records are sent and all of them are confirmed.
    for (qint64 seq = 2; seq <= 6000; ++seq)
        if (seq != 4 && seq != 5)
            more.push_back(SampleResult(seq));
    const TCentralBatchOutcome mixed = sender.SendBatch(more, {});
    EXPECT_EQ(mixed.Confirmed.size(), more.size());
    EXPECT_EQ(mixed.Conflicting, Seqs({}));
    EXPECT_EQ(Count("results"), 5998);
    // 6000 * 6001 / 2 = 18003000; minus the label seqs 4 and 5 this gives 18002991, which holds
    // only if the results are exactly seqs 1 to 6000 without 4 and 5.
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT sum(seq) FROM nivara.results")).Int(0, 0), 6000 * 6001 / 2 - 4 - 5);
}

TEST_F(TCentralSenderTest, AnIdentityHeldWithOtherContentIsReportedAndKept)
{
    TCentralSender sender(Station);
    // The server now holds results 1 and 2 and label 3.
    sender.SendBatch(std::vector{SampleResult(1), SampleResult(2)},
                     std::vector{SampleLabel(3, 1, QStringLiteral("A"))});
    const QByteArray heldHash = SampleResult(2).ContentHash;

    // The same seq 2 with one value changed and its hash recomputed, so only the content differs
    // from what the server holds.
    TCentralResult otherResult = SampleResult(2);
    otherResult.Values[1].Decoded = 3.5;
    otherResult.ContentHash = CentralContentHash(otherResult);
    struct Case {
        const char *What;
        std::vector<TCentralResult> Results;
        std::vector<TCentralLabel> Labels;
        std::vector<qint64> Confirmed, Conflicting;
    };
    // The cases go in turn through one sender. Results and labels share one seq space, so a label
    // under a result's seq conflicts, and so does a result under a label's seq. A conflict spoils
    // nothing else: seq 4 is confirmed and stored beside the conflicting 2.
    const Case cases[] = {
        {"a result under a result's seq, with other values", {SampleResult(4), otherResult}, {}, {4}, {2}},
        {"a label under a result's seq", {}, {SampleLabel(2, 1, QStringLiteral("B"))}, {}, {2}},
        {"a label under a label's seq, with another text", {}, {SampleLabel(3, 1, QStringLiteral("B"))}, {}, {3}},
        {"a result under a label's seq", {SampleResult(3)}, {}, {}, {3}},
        {"new records beside them are taken",
         {SampleResult(9)},
         {SampleLabel(10, 9, QStringLiteral("C"))},
         {9, 10},
         {}},
    };
    for (const Case &c : cases) {
        const TCentralBatchOutcome outcome = sender.SendBatch(c.Results, c.Labels);
        EXPECT_EQ(outcome.Confirmed, c.Confirmed) << c.What;
        EXPECT_EQ(outcome.Conflicting, c.Conflicting) << c.What;
    }
    // What the server held stays as it was.
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT content_hash FROM nivara.results WHERE seq = 2")).Bytes(0, 0),
              heldHash);
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT label FROM nivara.label_events WHERE seq = 3")).Text(0, 0),
              QStringLiteral("A"));
    // No row of the other kind appears under seq 3 or seq 2.
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT count(*) FROM nivara.results WHERE seq = 3")).Int(0, 0), 0);
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT count(*) FROM nivara.label_events WHERE seq = 2")).Int(0, 0), 0);
}

TEST_F(TCentralSenderTest, AnotherConnectionOfTheStationAddingASeqMeanwhileIsSortedOut)
{
    TCentralSender sender(Station);
    sender.SendBatch(std::vector{SampleResult(1)}, {});
    // A second connection of the station (a second program) has seq 3, with
    // other content, not committed yet.
    TCentralConnection other = Connect(Account);
    // In an open transaction, seq 3 is inserted with sha256('other') as its hash, which differs
    // from SampleResult(3), and is left uncommitted.
    other.Exec(QStringLiteral("BEGIN"));
    other.Exec(QStringLiteral(
        "INSERT INTO nivara.results (station, seq, entered_at, entered_utc_offset, device_number, status, "
        "group_number, value_count, value_bytes, value_numbers, value_decoded, journal_texts, raw_reply, "
        "journal_file, journal_row, content_hash) VALUES (nivara.current_station(), 3, now(), '0', 1, 0, 1, 0, "
        "'{}', '{}', '{}', '{}', '', '', 1, sha256('other'))"));

    TCentralBatchOutcome outcome;
    QString failure;
    // The send runs on a thread because it is expected to block on the uncommitted row; an
    // ECentral is caught and kept as its message, to be checked after join.
    std::thread sending([&] {
        try {
            outcome = sender.SendBatch(std::vector{SampleResult(2), SampleResult(3), SampleResult(4)}, {});
        } catch (const ECentral &error) {
            failure = error.Message();
        }
    });
    // The batch waits for the other's seq 3, which it could not see.
    bool waited = false;
    // Polls pg_locks up to 3000 times, 10 ms apart, which is about 30 s, until some lock request
    // is waiting.
    for (int i = 0; i < 3000 && !waited; ++i) {
        waited = Admin.Exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")).Int(0, 0) > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The commit ends the wait; the sender then finds seq 3 with other content and reports it as
    // conflicting, without failing and without overwriting it.
    other.Exec(QStringLiteral("COMMIT"));
    sending.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(outcome.Confirmed, Seqs({2, 4}));
    EXPECT_EQ(outcome.Conflicting, Seqs({3}));
    // Seqs 1, 2 and 4 from this sender plus the other connection's 3.
    EXPECT_EQ(Count("results"), 4);
}

TEST_F(TCentralSenderTest, TheStationLearnsWhatTheServerHoldsOfItsOwn)
{
    TCentralSender sender(Station);
    // With nothing sent yet, MaxSeq is 0 and ServerHas returns nothing.
    EXPECT_EQ(sender.MaxSeq(), 0);
    EXPECT_EQ(sender.ServerHas(1), std::vector<TCentralHeld>{});
    std::vector<TCentralResult> results;
    for (qint64 seq = 1; seq <= 5; ++seq)
        results.push_back(SampleResult(seq));
    const std::vector<TCentralLabel> labels = {SampleLabel(6, 1, QStringLiteral("A")),
                                               SampleLabel(7, 5, QStringLiteral("B"))};
    sender.SendBatch(results, labels);

    // Another station's rows are none of this one's business.
    const TCentralStationAccount otherAccount = AddStation(QStringLiteral("Юг"));
    TCentralConnection other = Connect(otherAccount);
    // A different station's seq 100 must not appear in this station's MaxSeq or ServerHas.
    TCentralSender(other).SendBatch(std::vector{SampleResult(100)}, {});

    // MaxSeq counts labels too: 7 is a label's seq.
    EXPECT_EQ(sender.MaxSeq(), 7);
    // ServerHas(3) lists every held seq from 3 upward in ascending order, each with its content
    // hash, results and labels alike.
    const std::vector<TCentralHeld> expected = {{3, results[2].ContentHash},
                                                {4, results[3].ContentHash},
                                                {5, results[4].ContentHash},
                                                {6, CentralContentHash(labels[0])},
                                                {7, CentralContentHash(labels[1])}};
    EXPECT_EQ(sender.ServerHas(3), expected);
    // The second argument limits how many entries are returned: here the first two.
    EXPECT_EQ(sender.ServerHas(3, 2), std::vector(expected.begin(), expected.begin() + 2));
    // Asking from above the highest seq gives an empty list.
    EXPECT_EQ(sender.ServerHas(8), std::vector<TCentralHeld>{});
    EXPECT_EQ(TCentralSender(other).MaxSeq(), 100);
}

// A station's statements keep to its own partition: one that reached into
// every station's would lock them all until its commit, and a couple of
// hundred stations sending at once exhaust the server's lock table.
TEST_F(TCentralSenderTest, AStationNeverWaitsForAnotherStationsPartition)
{
    const TCentralStationAccount otherAccount = AddStation(QStringLiteral("Юг"));
    // A superuser connection holds an ACCESS EXCLUSIVE lock on the other station's results
    // partition, found through stations.results_partition, inside an open transaction.
    TCentralConnection locker(Server().SuperuserConnInfo(Database));
    locker.Exec(QStringLiteral("BEGIN"));
    locker.Exec(locker
                    .Exec(QStringLiteral("SELECT format('LOCK TABLE %s IN ACCESS EXCLUSIVE MODE', results_partition) "
                                         "FROM nivara.stations WHERE id = $1::uuid"),
                          {otherAccount.Station.Id.toString(QUuid::WithoutBraces)})
                    .Text(0, 0));
    // With lock_timeout at 3 s, any statement that touches the locked partition fails rather than
    // hanging the test.
    Station.Exec(QStringLiteral("SET lock_timeout = '3s'"));

    TCentralSender sender(Station);
    const std::vector results = {SampleResult(1), SampleResult(2)};
    const std::vector labels = {SampleLabel(3, 1, QStringLiteral("A"))};
    EXPECT_EQ(sender.SendBatch(results, labels).Confirmed, Seqs({1, 2, 3})); // straight in
    EXPECT_EQ(sender.SendBatch(results, labels).Confirmed, Seqs({1, 2, 3})); // through the staging table
    // The same seq with a different journal row and a recomputed hash, so the conflict path is
    // checked under the lock as well.
    TCentralResult other = SampleResult(2);
    other.JournalRow = 77;
    other.ContentHash = CentralContentHash(other);
    EXPECT_EQ(sender.SendBatch(std::vector{other}, {}).Conflicting, Seqs({2}));
    EXPECT_EQ(sender.MaxSeq(), 3);
    EXPECT_EQ(sender.ServerHas(1).size(), 3u);
    // The rollback releases the lock for whatever runs next.
    locker.Exec(QStringLiteral("ROLLBACK"));
}

TEST_F(TCentralSenderTest, RecordsTheServerWouldRefuseAreRefusedBeforeAnythingIsSent)
{
    // Each case pairs a valid record with one bad one: seq 0, one seq used by a result and a
    // label, 13 values, a null entry time, a label with no time, and a hash one byte short.
    TCentralResult noSeq = SampleResult(0);
    TCentralResult tooMany = SampleResult(2);
    tooMany.ValueCount = 13;
    TCentralResult noTime = SampleResult(3);
    noTime.EnteredAt = QDateTime();
    TCentralResult shortHash = SampleResult(4);
    shortHash.ContentHash.chop(1);
    struct Case {
        const char *What;
        std::vector<TCentralResult> Results;
        std::vector<TCentralLabel> Labels;
    };
    const Case cases[] = {
        {"seq 0", {SampleResult(1), noSeq}, {}},
        {"a seq twice", {SampleResult(1)}, {SampleLabel(1, 1, QStringLiteral("A"))}},
        {"13 values", {SampleResult(1), tooMany}, {}},
        {"no time", {SampleResult(1), noTime}, {}},
        {"a label without a time", {SampleResult(1)}, {TCentralLabel{2, 1, QStringLiteral("A"), QDateTime()}}},
        {"a hash that is no SHA-256", {SampleResult(1), shortHash}, {}},
    };
    TCentralSender sender(Station);
    for (const Case &c : cases)
        EXPECT_THROW(sender.SendBatch(c.Results, c.Labels), std::invalid_argument) << c.What;
    // No rows at all show that nothing from any refused batch reached the server, and the same
    // sender still sends afterwards.
    EXPECT_EQ(Count("results"), 0);
    EXPECT_EQ(sender.SendBatch(std::vector{SampleResult(1)}, {}).Confirmed, Seqs({1}));
}

TEST_F(TCentralSenderTest, ABatchTheServerRefusesLeavesNothingAndTheNextGoesThrough)
{
    TCentralSender sender(Station);
    // Text cannot hold a NUL character: the server refuses the label, and
    // with it the whole batch.
    const std::vector<TCentralLabel> refused = {
        SampleLabel(3, 1, QStringLiteral("a") + QChar(0) + QStringLiteral("b"))};
    try {
        sender.SendBatch(std::vector{SampleResult(1), SampleResult(2)}, refused);
        ADD_FAILURE() << "the server took a NUL character";
    } catch (const ECentral &error) {
        // A refusal by the server is classified as Other and carries a SQLSTATE.
        EXPECT_EQ(error.Problem(), TCentralProblem::Other) << error.Message().toStdString();
        EXPECT_FALSE(error.SqlState().isEmpty());
    }
    // Results 1 and 2 are absent too, although only the label was refused: the batch is stored
    // whole or not at all.
    EXPECT_EQ(Count("results"), 0);
    EXPECT_EQ(Count("label_events"), 0);
    // The same two results, sent without the bad label, then go through.
    EXPECT_EQ(sender.SendBatch(std::vector{SampleResult(1), SampleResult(2)}, {}).Confirmed, Seqs({1, 2}));
}

TEST_F(TCentralSenderTest, ALostServerIsSaidAsSuchAndSendingAgainAfterwardsIsSafe)
{
    TCentralSender sender(Station);
    sender.SendBatch(std::vector{SampleResult(1)}, {});
    // The server is killed after one successful send.
    Server().Kill();
    try {
        sender.SendBatch(std::vector{SampleResult(2)}, {});
        ADD_FAILURE() << "a batch went to a killed server";
    } catch (const ECentral &error) {
        // A dead server must be reported as ServerUnreachable, not as a refusal.
        EXPECT_EQ(error.Problem(), TCentralProblem::ServerUnreachable) << error.Message().toStdString();
    }
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    // Station is given a fresh connection after the restart, and the same sender object is used
    // again.
    Station = Connect(Account);
    // Seq 1 is sent again beside 2; because it is already held it is confirmed, so resending after
    // an unclear failure does no harm.
    const TCentralBatchOutcome outcome = sender.SendBatch(std::vector{SampleResult(1), SampleResult(2)}, {});
    EXPECT_EQ(outcome.Confirmed, Seqs({1, 2}));
    // Admin reconnects because its own connection died with the server.
    Admin.Open(Server().SuperuserConnInfo(Database));
    EXPECT_EQ(Count("results"), 2);
}

} // namespace
