#include "app/forwarding/JournalOutbox.h"
#include "app/forwarding/SqliteDatabase.h"

#include "analyzer/AnalyzerProtocol.h"
#include "analyzer/RecordTime.h"
#include "journal/JournalModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A poll that brought group Group at 08:Minute, with its reply.
TPollSnapshot Poll(int Group, int Minute)
{
    const std::vector<double> values = {20.0, 3.5, 8.5, 1028.0};
    const std::vector<uint8_t> reply =
        AnalyzerProtocol::EncodeReply(AnalyzerProtocol::AddressBytes(1), 0, uint8_t(Group), values);
    const AnalyzerProtocol::TDecodedReply decoded = AnalyzerProtocol::DecodeReply(reply, 4);
    TPollSnapshot poll;
    poll.State.DevNumber = 1;
    poll.State.GroupNumber = decoded.GroupNumber;
    poll.State.ValueCount = 4;
    poll.State.Values = decoded.Values;
    poll.State.ResultTime = RecordTimeFromDateTime(QDateTime(QDate(2026, 4, 1), QTime(8, Minute)));
    poll.State.AckPending = true;
    poll.LastReply = QByteArray(reinterpret_cast<const char *>(reply.data()), qsizetype(reply.size()));
    return poll;
}

QStringList Texts(int Group, int Minute)
{
    return {QStringLiteral("01.04.2026"), QStringLiteral("08:%1:00").arg(Minute, 2, 10, QLatin1Char('0')),
            QString::number(Group), QStringLiteral("20,00"), QStringLiteral("3,50")};
}

TResultLogRecord Logged(int Row, int Group, int Minute)
{
    TResultLogRecord record = TResultLogRecord::Result(Row, Texts(Group, Minute));
    record.Poll = Poll(Group, Minute);
    return record;
}

} // namespace

// A kill between the log's write and the outbox's leaves the newest result
// in the log only: the next start adds it, and a start after that adds
// nothing again. Older results of the log reached the outbox before their
// acknowledgement, so only the newest is looked at.
TEST(JournalOutbox, StartUpAddsTheLogsNewestResultWhenTheOutboxLacksIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NivaraOutbox.sqlite"));
    TResultLogContents logged;
    logged.JournalFileName = dir.filePath(QStringLiteral("day.txt"));
    logged.Records = {Logged(1, 1, 10), TResultLogRecord::Label(1, QStringLiteral("проба")), Logged(2, 2, 20),
                      TResultLogRecord::PollState(Poll(2, 20))};
    const TPollSnapshot newest = Poll(2, 20);
    const TCentralResult expected =
        OutboxResultOf(newest.State, newest.LastReply, Texts(2, 20), logged.JournalFileName, 2);

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        JournalModel model(JournalCaptions{});
        TJournalOutbox outbox(model, path);
        outbox.Open(logged);
        EXPECT_TRUE(outbox.Secure());
        const TOutboxBatch waiting = outbox.Outbox().Unconfirmed(10);
        ASSERT_EQ(waiting.Results.size(), 1u);
        EXPECT_EQ(waiting.Results[0].EnteredAt, expected.EnteredAt);
        EXPECT_EQ(waiting.Results[0].RawReply, expected.RawReply);
        EXPECT_EQ(waiting.Results[0].JournalTexts, Texts(2, 20));
        EXPECT_EQ(waiting.Results[0].JournalRow, 2);
    }
}

// A label committed in a row goes in as a label of that row's result, in
// the journal it was entered in and in the same journal read back from its
// file; a row without a result of the outbox gives none.
TEST(JournalOutbox, ALabelFindsTheResultOfItsRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NivaraOutbox.sqlite"));
    JournalModel model(JournalCaptions{});
    TJournalOutbox outbox(model, path);
    outbox.Open({});
    for (int group = 1; group <= 2; ++group) {
        const int row = model.EntryRow();
        model.WriteEntryCells(2, Texts(group, group));
        model.AppendEntryRow();
        outbox.EnterResult(row, Texts(group, group), Poll(group, group), dir.filePath(QStringLiteral("day.txt")));
    }
    EXPECT_EQ(TJournalOutbox::RowTexts(model, 1), Texts(1, 1));
    ASSERT_TRUE(model.setData(model.index(0, JournalModel::LabelColumn), QStringLiteral("Заря\t7")));

    JournalModel reopened(JournalCaptions{});
    reopened.ReplaceRows(model.SnapshotRows());
    TJournalOutbox later(reopened, path);
    later.Open({});
    ASSERT_TRUE(reopened.setData(reopened.index(1, JournalModel::LabelColumn), QStringLiteral("Луч")));
    ASSERT_TRUE(reopened.setData(reopened.index(2, JournalModel::LabelColumn), QStringLiteral("без результата")));

    const TOutboxBatch waiting = later.Outbox().Unconfirmed(10);
    ASSERT_EQ(waiting.Results.size(), 2u);
    ASSERT_EQ(waiting.Labels.size(), 2u);
    EXPECT_EQ(waiting.Labels[0].ResultSeq, waiting.Results[0].Seq);
    EXPECT_EQ(waiting.Labels[0].Label, QStringLiteral("Заря 7")) << "as the journal keeps it";
    EXPECT_EQ(waiting.Labels[1].ResultSeq, waiting.Results[1].Seq);
    EXPECT_EQ(waiting.Labels[1].Label, QStringLiteral("Луч"));
}

// An outbox that is open but cannot take a result (here another writer
// holds it past the busy time-out) holds the acknowledgement back until
// the result is in it; one that cannot be opened at all holds nothing back.
TEST(JournalOutbox, TheAcknowledgementWaitsForAnOpenOutboxOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NivaraOutbox.sqlite"));
    JournalModel model(JournalCaptions{});
    TJournalOutbox outbox(model, path);
    ASSERT_EQ(outbox.Open({}).State, TOutboxOpening::TState::Created);
    {
        TSqliteDatabase other(path, false);
        TSqliteTransaction lock(other);
        outbox.EnterResult(1, Texts(1, 1), Poll(1, 1), QStringLiteral("day.txt"));
        EXPECT_FALSE(outbox.Outbox().Secured());
        EXPECT_FALSE(outbox.Secure());
    }
    EXPECT_TRUE(outbox.Secure());
    EXPECT_EQ(outbox.Outbox().Unconfirmed(10).Results.size(), 1u);

    JournalModel elsewhere(JournalCaptions{});
    TJournalOutbox closed(elsewhere, dir.filePath(QStringLiteral("no folder/NivaraOutbox.sqlite")));
    EXPECT_EQ(closed.Open({}).State, TOutboxOpening::TState::Unavailable);
    closed.EnterResult(1, Texts(1, 1), Poll(1, 1), QStringLiteral("day.txt"));
    EXPECT_FALSE(closed.Outbox().Secured());
    EXPECT_TRUE(closed.Secure());
}

// A label typed into the entry row before its result comes has no result
// to go with; it goes in with the result, before the acknowledgement.
TEST(JournalOutbox, ALabelTypedAheadGoesWithTheResultOfItsRow)
{
    QTemporaryDir dir;
    JournalModel model(JournalCaptions{});
    TJournalOutbox outbox(model, dir.filePath(QStringLiteral("NivaraOutbox.sqlite")));
    outbox.Open({});
    const int row = model.EntryRow();
    ASSERT_TRUE(model.setData(model.index(row - 1, JournalModel::LabelColumn), QStringLiteral("Заря")));
    EXPECT_TRUE(outbox.Outbox().Unconfirmed(10).Labels.empty());

    model.WriteEntryCells(2, Texts(1, 1));
    model.AppendEntryRow();
    outbox.EnterResult(row, Texts(1, 1), Poll(1, 1), dir.filePath(QStringLiteral("day.txt")));
    EXPECT_TRUE(outbox.Outbox().Secured());
    const TOutboxBatch waiting = outbox.Outbox().Unconfirmed(10);
    ASSERT_EQ(waiting.Results.size(), 1u);
    ASSERT_EQ(waiting.Labels.size(), 1u);
    EXPECT_EQ(waiting.Labels[0].ResultSeq, waiting.Results[0].Seq);
    EXPECT_EQ(waiting.Labels[0].Label, QStringLiteral("Заря"));
}

// A kill between the log's write of a label and the outbox's leaves the
// label in the journal (recovered from the log) only: the next start adds
// it, once. That holds for the newest label of the log, and for a label
// typed ahead into the newest result's row when the kill took both.
TEST(JournalOutbox, StartUpAddsTheLogsNewestLabelWhenTheOutboxLacksIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NivaraOutbox.sqlite"));
    const QString journal = dir.filePath(QStringLiteral("day.txt"));
    JournalModel before(JournalCaptions{});
    {
        TJournalOutbox outbox(before, path);
        outbox.Open({});
        before.WriteEntryCells(2, Texts(1, 1));
        before.AppendEntryRow();
        outbox.EnterResult(1, Texts(1, 1), Poll(1, 1), journal);
    }
    // What the journal holds after recovery: a label in row 1 the outbox
    // did not take, and the newest result in row 2 with a label typed
    // ahead, neither of which the outbox took.
    before.WriteEntryCells(2, Texts(2, 2));
    before.AppendEntryRow();
    before.SetCell(JournalModel::LabelColumn, 1, QStringLiteral("Луч"));
    before.SetCell(JournalModel::LabelColumn, 2, QStringLiteral("Заря"));
    TResultLogContents logged;
    logged.JournalFileName = journal;
    logged.Records = {Logged(1, 1, 1), TResultLogRecord::Label(2, QStringLiteral("Заря")), Logged(2, 2, 2),
                      TResultLogRecord::Label(1, QStringLiteral("Луч"))};

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        JournalModel recovered(JournalCaptions{});
        recovered.ReplaceRows(before.SnapshotRows());
        TJournalOutbox outbox(recovered, path);
        outbox.Open(logged);
        const TOutboxBatch waiting = outbox.Outbox().Unconfirmed(10);
        ASSERT_EQ(waiting.Results.size(), 2u);
        ASSERT_EQ(waiting.Labels.size(), 2u);
        EXPECT_EQ(outbox.Outbox().LabelOf(waiting.Results[0].Seq), QStringLiteral("Луч"));
        EXPECT_EQ(outbox.Outbox().LabelOf(waiting.Results[1].Seq), QStringLiteral("Заря"));
    }
}
