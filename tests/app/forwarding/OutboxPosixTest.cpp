// POSIX only: a writer killed by SIGKILL in a child of its own (fork), and a
// folder closed by permission bits (Windows has neither in this form).

#include "app/forwarding/Outbox.h"

#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TCentralResult Result(int N)
{
    TCentralResult result;
    result.EnteredAt = QDateTime(QDate(2026, 2, 1), QTime(9, N % 60), Qt::UTC).toOffsetFromUtc(3 * 3600);
    result.DevNumber = 1;
    result.GroupNumber = quint8(N);
    result.JournalTexts = {QStringLiteral("01.02.2026"), QString::number(N)};
    result.RawReply = QByteArray("reply ") + QByteArray::number(N);
    return result;
}

} // namespace

// What AddResult has returned is on disk: the process killed at once (no
// destructor, no close, no checkpoint) leaves it, with the label, for the
// next start.
TEST(OutboxPosix, AResultAddedSurvivesAKillRightAfter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NivaraOutbox.sqlite"));
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        TOutbox outbox(path);
        outbox.Open();
        const qint64 seqs[2] = {outbox.AddResult(Result(1)), 0};
        const qint64 label[2] = {seqs[0], outbox.AddLabel(seqs[0], QStringLiteral("проба"), Result(1).EnteredAt)};
        if (!outbox.Secured())
            ::_exit(1);
        // Told only once both calls have returned; then it waits for the kill.
        (void)!::write(pipe[1], label, sizeof label);
        for (;;)
            ::pause();
    }
    ::close(pipe[1]);
    qint64 seqs[2] = {0, 0};
    const ssize_t got = ::read(pipe[0], seqs, sizeof seqs);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe[0]);
    ASSERT_EQ(got, ssize_t(sizeof seqs)) << "the child could not secure the result";
    ASSERT_TRUE(WIFSIGNALED(status));

    TOutbox outbox(path);
    EXPECT_EQ(outbox.Open().State, TOutboxOpening::TState::Opened);
    EXPECT_TRUE(outbox.HasResult(Result(1).EnteredAt, Result(1).RawReply));
    const TOutboxBatch batch = outbox.Unconfirmed(10);
    ASSERT_EQ(batch.Results.size(), 1u);
    EXPECT_EQ(batch.Results[0].Seq, seqs[0]);
    ASSERT_EQ(batch.Labels.size(), 1u);
    EXPECT_EQ(batch.Labels[0].Seq, seqs[1]);
    EXPECT_EQ(batch.Labels[0].ResultSeq, seqs[0]);
}

// A folder the station may not write: the outbox says why in the
// operator's words, keeps what is added in memory (found by its row's
// texts) and not secured, and writes it all once the folder opens again.
TEST(OutboxPosix, AReadOnlyFolderIsAClearFailureUntilItOpens)
{
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    // The steps report by number: checks in a child are otherwise lost.
    const int failed = RunUnprivileged([&]() -> int {
        const QString folder = dir.filePath(QStringLiteral("станция"));
        if (!QDir().mkpath(folder) || ::chmod(folder.toLocal8Bit().constData(), 0555) != 0)
            return 10;
        const QString path = QDir(folder).filePath(QStringLiteral("NivaraOutbox.sqlite"));
        TOutbox outbox(path);
        const TOutboxOpening opening = outbox.Open();
        if (opening.State != TOutboxOpening::TState::Unavailable)
            return 11;
        if (!opening.Message.contains(QStringLiteral("нет прав доступа")) ||
            !opening.Message.contains(QDir::toNativeSeparators(path))) {
            std::fprintf(stderr, "%s\n", opening.Message.toLocal8Bit().constData());
            return 12;
        }
        const qint64 seq = outbox.AddResult(Result(1));
        if (outbox.Secured() || outbox.LastError().isEmpty() || outbox.Retry())
            return 13;
        if (outbox.FindResultSeq(Result(1).JournalTexts) != seq || outbox.Waiting().Count != 1)
            return 14;
        outbox.AddLabel(seq, QStringLiteral("проба"), Result(1).EnteredAt);
        if (::chmod(folder.toLocal8Bit().constData(), 0755) != 0)
            return 15;
        if (!outbox.Retry() || !outbox.Secured())
            return 16;
        const TOutboxBatch batch = outbox.Unconfirmed(10);
        if (batch.Results.size() != 1 || batch.Labels.size() != 1 || batch.Labels[0].ResultSeq != batch.Results[0].Seq)
            return 17;
        return 0;
    });
    if (failed == kCannotDropRights)
        GTEST_SKIP() << "cannot give up root's rights";
    EXPECT_EQ(failed, 0);
}
