#include "app/forwarding/Outbox.h"
#include "app/forwarding/SqliteDatabase.h"

#include "analyzer/AnalyzerProtocol.h"
#include "analyzer/RecordTime.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

// A clock the test moves; 2025-06-15 to begin with.
struct TClock {
    qint64 Ms = 1'750'000'000'000;
    std::function<qint64()> Fn()
    {
        return [this] { return Ms; };
    }
};

TCentralResult SampleResult(int N)
{
    TCentralResult result;
    result.EnteredAt = QDateTime(QDate(2026, 2, 1), QTime(7, 0, N % 60), Qt::UTC).toOffsetFromUtc(3 * 3600);
    result.DevNumber = 1;
    result.Status = 0x0100;
    result.GroupNumber = quint8(N);
    result.ValueCount = 2;
    result.Values[0] = {{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x85}, 20.0};
    result.Values[1] = {{0x00, 1, 2, 3, 4, 5, 6, 7}, {}};
    result.JournalTexts = {QStringLiteral("01.02.2026"), QStringLiteral("10:00:%1").arg(N), QString::number(N),
                           QStringLiteral("3,45")};
    result.RawReply = QByteArray("reply ") + QByteArray::number(N);
    result.JournalFileName = QStringLiteral("/журналы/Февраль.txt");
    result.JournalRow = N;
    return result;
}

std::vector<qint64> AllSeqs(const TOutboxBatch &Batch)
{
    std::vector<qint64> seqs;
    for (const TCentralResult &r : Batch.Results)
        seqs.push_back(r.Seq);
    for (const TCentralLabel &l : Batch.Labels)
        seqs.push_back(l.Seq);
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

class OutboxTest : public ::testing::Test {
protected:
    QString Path() const { return FDir.filePath(QStringLiteral("NivaraOutbox.sqlite")); }
    // The worker's view of the same file, as another thread would open it.
    TOutboxBatch Waiting(int Limit = 1000)
    {
        TOutbox worker(Path(), FClock.Fn());
        worker.Attach();
        return worker.Unconfirmed(Limit);
    }

    QTemporaryDir FDir;
    TClock FClock;
};

} // namespace

// Everything a result and a label carry comes back as it went in, the
// offset from UTC too; results and labels wait in seq order until confirmed.
TEST_F(OutboxTest, RecordsComeBackFieldForFieldUntilConfirmed)
{
    TOutbox outbox(Path(), FClock.Fn());
    EXPECT_EQ(outbox.Open().State, TOutboxOpening::TState::Created);
    const qint64 first = outbox.AddResult(SampleResult(1));
    ++FClock.Ms;
    const qint64 label =
        outbox.AddLabel(first, QStringLiteral("Проба «Заря» 7"),
                        QDateTime(QDate(2026, 2, 1), QTime(12, 5), Qt::UTC).toOffsetFromUtc(-2 * 3600));
    const qint64 second = outbox.AddResult(SampleResult(2));
    ASSERT_TRUE(outbox.Secured());
    EXPECT_LT(first, label);
    EXPECT_LT(label, second);

    const TOutboxBatch batch = Waiting();
    ASSERT_EQ(batch.Results.size(), 2u);
    TCentralResult expected = SampleResult(1);
    expected.Seq = first;
    expected.ContentHash = CentralContentHash(expected);
    EXPECT_EQ(batch.Results[0], expected);
    EXPECT_EQ(batch.Results[0].EnteredAt.offsetFromUtc(), 3 * 3600);
    EXPECT_EQ(batch.Results[0].ContentHash.size(), 32);
    EXPECT_NE(batch.Results[0].ContentHash, batch.Results[1].ContentHash);
    EXPECT_EQ(batch.Results[1].Seq, second);
    ASSERT_EQ(batch.Labels.size(), 1u);
    EXPECT_EQ(batch.Labels[0].Seq, label);
    EXPECT_EQ(batch.Labels[0].ResultSeq, first);
    EXPECT_EQ(batch.Labels[0].Label, QStringLiteral("Проба «Заря» 7"));
    EXPECT_EQ(batch.Labels[0].TypedAt.offsetFromUtc(), -2 * 3600);

    // A limit takes the lowest seqs of both kinds together.
    const TOutboxBatch two = Waiting(2);
    EXPECT_EQ(AllSeqs(two), (std::vector{first, label}));

    EXPECT_TRUE(outbox.HasResult(SampleResult(2).EnteredAt, SampleResult(2).RawReply));
    EXPECT_FALSE(outbox.HasResult(SampleResult(2).EnteredAt, SampleResult(3).RawReply));
    EXPECT_FALSE(outbox.HasResult(SampleResult(3).EnteredAt, SampleResult(2).RawReply));

    TOutboxWaiting waiting = outbox.Waiting();
    EXPECT_EQ(waiting.Count, 3);
    EXPECT_EQ(waiting.Oldest, SampleResult(1).EnteredAt);

    TOutbox worker(Path(), FClock.Fn());
    worker.Attach();
    worker.Confirm({first, label});
    EXPECT_EQ(AllSeqs(worker.Unconfirmed(10)), std::vector{second});
    worker.Confirm({second});
    waiting = outbox.Waiting();
    EXPECT_EQ(waiting.Count, 0);
    EXPECT_FALSE(waiting.Oldest.isValid());
    // Confirmed, it stays in the archive.
    EXPECT_TRUE(outbox.HasResult(SampleResult(1).EnteredAt, SampleResult(1).RawReply));
}

// How the outbox may be found at the next start, and whether every seq
// issued after it is above every seq issued before. The clock runs forward
// between the runs, as a station's does, except where it stands still.
TEST_F(OutboxTest, ASeqIsNeverIssuedTwice)
{
    enum class TThen { Reopened, Deleted, OlderCopyRestored, DeletedWithServerFloorRelearned };
    struct TCase {
        const char *Name;
        TThen Then;
        qint64 ClockStep; // between one record and the next, and across the restart
    };
    const TCase cases[] = {
        {"reopened at the same instant", TThen::Reopened, 0},
        {"reopened a second later", TThen::Reopened, 1000},
        {"deleted", TThen::Deleted, 1000},
        {"an older copy restored", TThen::OlderCopyRestored, 1000},
        {"deleted, the server's highest seq learned again", TThen::DeletedWithServerFloorRelearned, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Path());
        TClock clock;
        std::set<qint64> before;
        qint64 highest = 0;
        {
            TOutbox outbox(Path(), clock.Fn());
            outbox.Open();
            for (int i = 0; i < 6; ++i) {
                if (i == 3 && c.Then == TThen::OlderCopyRestored) {
                    // A backup of the file as it stands, its write-ahead log with it.
                    QFile::remove(Path() + ".copy");
                    ASSERT_TRUE(QFile::copy(Path(), Path() + ".copy"));
                    if (QFile::exists(Path() + "-wal")) {
                        QFile::remove(Path() + ".copy-wal");
                        ASSERT_TRUE(QFile::copy(Path() + "-wal", Path() + ".copy-wal"));
                    }
                }
                const qint64 result = outbox.AddResult(SampleResult(i));
                const qint64 label = outbox.AddLabel(result, QStringLiteral("проба"), SampleResult(i).EnteredAt);
                ASSERT_TRUE(outbox.Secured());
                before.insert({result, label});
                clock.Ms += c.ClockStep;
            }
            highest = *before.rbegin();
        }
        EXPECT_EQ(before.size(), 12u);
        switch (c.Then) {
        case TThen::Reopened: break;
        case TThen::Deleted:
        case TThen::DeletedWithServerFloorRelearned:
            ASSERT_TRUE(QFile::remove(Path()));
            QFile::remove(Path() + "-wal");
            break;
        case TThen::OlderCopyRestored:
            ASSERT_TRUE(QFile::remove(Path()));
            ASSERT_TRUE(QFile::rename(Path() + ".copy", Path()));
            QFile::rename(Path() + ".copy-wal", Path() + "-wal");
            break;
        }
        clock.Ms += c.ClockStep;
        TOutbox outbox(Path(), clock.Fn());
        outbox.Open();
        // What the server says when asked, after taking them all.
        if (c.Then == TThen::DeletedWithServerFloorRelearned)
            outbox.RaiseFloor(highest);
        for (int i = 0; i < 3; ++i) {
            const qint64 seq = outbox.AddResult(SampleResult(10 + i));
            EXPECT_GT(seq, highest);
            highest = std::max(highest, seq);
        }
    }
}

// The server holds a result's seq with other content: the result takes a
// new seq, its labels follow it with seqs after it, and a label still to
// come for the old seq, or looked up by the row's texts, finds it too.
TEST_F(OutboxTest, RenumberKeepsLabelsWithTheirResult)
{
    TOutbox outbox(Path(), FClock.Fn());
    outbox.Open();
    const qint64 moved = outbox.AddResult(SampleResult(1));
    const qint64 firstLabel = outbox.AddLabel(moved, QStringLiteral("проба 1"), SampleResult(1).EnteredAt);
    const qint64 other = outbox.AddResult(SampleResult(2));
    const qint64 secondLabel = outbox.AddLabel(moved, QStringLiteral("проба 1а"), SampleResult(1).EnteredAt);

    TOutbox worker(Path(), FClock.Fn());
    worker.Attach();
    worker.Confirm({firstLabel}); // a label that went ahead must go again with the new seq
    const std::optional<qint64> renumbered = worker.Renumber(moved);
    ASSERT_TRUE(renumbered);
    EXPECT_GT(*renumbered, secondLabel);
    EXPECT_FALSE(worker.Renumber(moved)) << "the old seq is no longer anyone's";
    const qint64 lateLabel = outbox.AddLabel(moved, QStringLiteral("проба 1б"), SampleResult(1).EnteredAt);
    ASSERT_TRUE(outbox.Secured());

    const TOutboxBatch batch = worker.Unconfirmed(100);
    ASSERT_EQ(batch.Results.size(), 2u);
    EXPECT_EQ(batch.Results[0].Seq, other);
    EXPECT_EQ(batch.Results[1].Seq, *renumbered);
    EXPECT_EQ(batch.Results[1].JournalTexts, SampleResult(1).JournalTexts);
    ASSERT_EQ(batch.Labels.size(), 3u);
    for (const TCentralLabel &label : batch.Labels) {
        EXPECT_EQ(label.ResultSeq, *renumbered) << label.Label.toStdString();
        EXPECT_GT(label.Seq, *renumbered) << label.Label.toStdString();
    }
    EXPECT_EQ(batch.Labels.back().Seq, lateLabel);
    EXPECT_EQ(outbox.FindResultSeq(SampleResult(1).JournalTexts), renumbered);

    // A waiting label alone takes a new seq; a confirmed record is not renumbered.
    const std::optional<qint64> label = worker.Renumber(lateLabel);
    ASSERT_TRUE(label);
    EXPECT_GT(*label, lateLabel);
    worker.Confirm({other});
    EXPECT_FALSE(worker.Renumber(other));
}

// A label typed into a row finds the newest result with the row's texts,
// the rows of a journal opened again from its file as well.
TEST_F(OutboxTest, FindResultSeqFindsTheNewestEqualRow)
{
    TOutbox outbox(Path(), FClock.Fn());
    outbox.Open();
    const qint64 older = outbox.AddResult(SampleResult(5));
    outbox.AddResult(SampleResult(6));
    const qint64 newer = outbox.AddResult(SampleResult(5)); // the same texts again
    EXPECT_GT(newer, older);
    EXPECT_EQ(outbox.FindResultSeq(SampleResult(5).JournalTexts), newer);
    EXPECT_EQ(outbox.FindResultSeq(SampleResult(7).JournalTexts), std::nullopt);
    QStringList shorter = SampleResult(5).JournalTexts;
    shorter.removeLast();
    EXPECT_EQ(outbox.FindResultSeq(shorter), std::nullopt);

    TOutbox reopened(Path(), FClock.Fn());
    reopened.Open();
    EXPECT_EQ(reopened.FindResultSeq(SampleResult(5).JournalTexts), newer);
}

// A file that is no outbox of ours is set aside whole, under a name that
// says so, and a fresh outbox works in its place.
TEST_F(OutboxTest, ADamagedOutboxIsSetAsideAndReplaced)
{
    const auto garbage = [](const QString &Path) {
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
    };
    const auto foreign = [this](const QString &Path) {
        TOutbox outbox(Path, FClock.Fn());
        outbox.Open();
        outbox.AddResult(SampleResult(1));
        // What another program, or a later version, made of the file.
        TSqliteDatabase(Path, false).Exec("PRAGMA user_version = 7");
    };
    const auto torn = [this](const QString &Path) {
        {
            TOutbox outbox(Path, FClock.Fn());
            outbox.Open();
            for (int i = 0; i < 200; ++i)
                outbox.AddResult(SampleResult(i));
        }
        // A page inside the file overwritten, as a failing disk may leave it.
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 4 * 4096);
        file.seek(2 * 4096);
        file.write(QByteArray(4096, '\x5A'));
    };
    struct TCase {
        const char *Name;
        std::function<void(const QString &)> Make;
    };
    const TCase cases[] = {{"not a database", garbage}, {"another schema", foreign}, {"a damaged page", torn}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NivaraOutbox.sqlite"));
        c.Make(path);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        TOutbox outbox(path, FClock.Fn());
        const TOutboxOpening opening = outbox.Open();
        EXPECT_EQ(opening.State, TOutboxOpening::TState::Replaced) << opening.Message.toStdString();
        EXPECT_TRUE(QFileInfo(opening.SetAsideAs).fileName().startsWith(QStringLiteral("NivaraOutbox-damaged-")))
            << opening.SetAsideAs.toStdString();
        QFile aside(opening.SetAsideAs);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        EXPECT_TRUE(opening.Message.contains(QStringLiteral("повреждён"))) << opening.Message.toStdString();

        const qint64 seq = outbox.AddResult(SampleResult(1));
        EXPECT_TRUE(outbox.Secured());
        TOutbox again(path, FClock.Fn());
        EXPECT_EQ(again.Open().State, TOutboxOpening::TState::Opened);
        EXPECT_EQ(again.FindResultSeq(SampleResult(1).JournalTexts), seq);
    }
}

// The station writes while the worker, on its own thread and connection,
// reads what waits and confirms it: nothing is lost, nothing issued twice.
TEST_F(OutboxTest, TheWorkerConfirmsBesideTheStationsWrites)
{
    TOutbox outbox(Path());
    ASSERT_EQ(outbox.Open().State, TOutboxOpening::TState::Created);
    constexpr int kResults = 60;
    std::atomic<bool> done = false;
    std::set<qint64> confirmed;
    std::string failure;
    std::thread worker([&] {
        try {
            TOutbox mine(Path());
            mine.Attach();
            for (;;) {
                const bool last = done.load();
                const std::vector<qint64> seqs = AllSeqs(mine.Unconfirmed(7));
                mine.Confirm(seqs);
                confirmed.insert(seqs.begin(), seqs.end());
                if (last && seqs.empty())
                    break;
                if (seqs.empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const std::exception &error) {
            failure = error.what();
        }
    });
    std::set<qint64> added;
    for (int i = 0; i < kResults; ++i) {
        const qint64 result = outbox.AddResult(SampleResult(i));
        added.insert(result);
        added.insert(outbox.AddLabel(result, QStringLiteral("проба"), SampleResult(i).EnteredAt));
        EXPECT_TRUE(outbox.Secured()) << outbox.LastError().toStdString();
    }
    done = true;
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(added.size(), size_t(2 * kResults));
    EXPECT_EQ(confirmed, added);
    EXPECT_EQ(outbox.Waiting().Count, 0);
}

// The record of a polled result: each value's field as the reply carried
// it, the number it decoded to, nothing for a field that did not decode,
// and the same record again for the same poll, as start-up reads it back
// from the result log.
TEST(OutboxRecords, AResultOfAPollKeepsTheRepliesBytes)
{
    const auto address = AnalyzerProtocol::AddressBytes(3);
    const std::vector<double> values = {4.0, 3.5, 8.25, 1028.0, 0.5, 12.0, 1.0, 2.0, 3.0, 4.0, -0.25, 6.0};
    std::vector<uint8_t> reply = AnalyzerProtocol::EncodeReply(address, 0x0010, 9, values);
    reply[size_t(AnalyzerProtocol::ValueFieldOffset(12, 4))] = 0x00; // below the format's floor
    const AnalyzerProtocol::TDecodedReply decoded = AnalyzerProtocol::DecodeReply(reply, 12);
    TMeasResult state;
    state.DevNumber = 3;
    state.Status = decoded.Status;
    state.GroupNumber = decoded.GroupNumber;
    state.ValueCount = 12;
    state.Values = decoded.Values;
    state.ResultTime = RecordTimeFromDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 30, 15)));
    const QByteArray bytes(reinterpret_cast<const char *>(reply.data()), qsizetype(reply.size()));

    const QStringList texts = {QStringLiteral("02.03.2026")};
    const TCentralResult result = OutboxResultOf(state, bytes, texts, QStringLiteral("day.txt"), 4);
    EXPECT_EQ(result.EnteredAt, QDateTime(QDate(2026, 3, 2), QTime(8, 30, 15)));
    EXPECT_EQ(result.EnteredAt.offsetFromUtc(), QDateTime(QDate(2026, 3, 2), QTime(8, 30, 15)).offsetFromUtc());
    EXPECT_EQ(result.Status, 0x0010);
    EXPECT_EQ(result.GroupNumber, 9);
    ASSERT_EQ(result.ValueCount, 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const auto at = reply.begin() + AnalyzerProtocol::ValueFieldOffset(12, i);
        EXPECT_TRUE(std::equal(at, at + 8, result.Values[size_t(i)].Raw.begin()));
        if (i == 4)
            EXPECT_EQ(result.Values[size_t(i)].Decoded, std::nullopt);
        else
            EXPECT_EQ(result.Values[size_t(i)].Decoded, std::optional<double>(values[size_t(i)]));
    }
    EXPECT_EQ(result.RawReply, bytes);
    EXPECT_EQ(result.JournalRow, 4);
    EXPECT_EQ(OutboxResultOf(state, bytes, texts, QStringLiteral("day.txt"), 4), result);
    // A record without a reply of its count keeps the numbers alone.
    state.ValueCount = 4;
    const TCentralResult numbersAlone = OutboxResultOf(state, QByteArray(7, 'x'), texts, {}, 1);
    EXPECT_EQ(numbersAlone.ValueCount, 4);
    EXPECT_EQ(numbersAlone.Values[3].Raw, (std::array<uint8_t, 8>{}));
    EXPECT_EQ(numbersAlone.Values[3].Decoded, std::optional<double>(values[3]));
    EXPECT_EQ(numbersAlone.Values[4], TCentralValue{});
}
