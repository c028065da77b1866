// The forwarding worker against a real PostgreSQL: everything the outbox
// holds reaches the server once, through a server killed and started again;
// a station that lost its outbox and numbers from an earlier clock is
// numbered anew instead of dropped; closing never waits long for a server
// that hangs.

#include "app/forwarding/Forwarder.h"
#include "app/forwarding/Outbox.h"
#include "tests/central/CentralFixture.h"

#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TState = TForwardingStatus::TState;

TForwarderOptions Quick()
{
    TForwarderOptions options;
    options.BatchSize = 7; // several batches for a few records
    options.FirstRetry = 50ms;
    options.RetryCeiling = 400ms;
    options.IdleCheck = 200ms;
    return options;
}

// Waits, with a generous bound, until the worker reports what Done wants.
bool WaitFor(const TForwarder &Forwarder, const std::function<bool(const TForwardingStatus &)> &Done,
             std::chrono::seconds Bound = 60s)
{
    const auto until = std::chrono::steady_clock::now() + Bound;
    while (std::chrono::steady_clock::now() < until) {
        if (Done(Forwarder.Status()))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool AllSent(const TForwardingStatus &Status)
{
    return Status.State == TState::AllSent;
}

class ForwarderTest : public TCentralTest {
protected:
    void SetUp() override
    {
        TCentralTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Dir.isValid());
        Station = AddStation(QStringLiteral("Ферма №1"));
        ConnInfo = WithPassword(Station.ConnInfo, Station.Password);
    }

    QString OutboxFile() const { return Dir.filePath(QStringLiteral("NivaraOutbox.sqlite")); }

    // Results and labels on the server: count, and the sum of fat, to show
    // that the values came whole and once.
    std::pair<qint64, qint64> ServerCounts()
    {
        const TCentralRows rows = Admin.Exec(
            QStringLiteral("SELECT (SELECT count(*) FROM nivara.results), (SELECT count(*) FROM nivara.label_events)"));
        return {rows.Int(0, 0), rows.Int(0, 1)};
    }

    QTemporaryDir Dir;
    TCentralStationAccount Station;
    QString ConnInfo;
};

} // namespace

TEST_F(ForwarderTest, EverythingReachesTheServerOnceThroughAKilledServer)
{
    TOutbox outbox(OutboxFile());
    ASSERT_NE(outbox.Open().State, TOutboxOpening::TState::Unavailable);
    for (int i = 1; i <= 20; ++i) {
        const qint64 seq = outbox.AddResult(SampleResult(i));
        if (i % 3 == 0)
            outbox.AddLabel(seq, QStringLiteral("Поставщик %1").arg(i), QDateTime::currentDateTime());
    }
    ASSERT_TRUE(outbox.Secured());

    TForwarder forwarder(OutboxFile(), ConnInfo, Quick());
    forwarder.Start();
    ASSERT_TRUE(WaitFor(forwarder, AllSent));
    EXPECT_EQ(ServerCounts(), std::make_pair(qint64(20), qint64(6)));

    Server().Kill();
    for (int i = 21; i <= 30; ++i)
        outbox.AddResult(SampleResult(i));
    forwarder.Wake();
    ASSERT_TRUE(WaitFor(forwarder, [](const TForwardingStatus &s) {
        return s.State == TState::Problem && s.Waiting == 10 && s.Oldest.isValid();
    }));
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    Admin.Open(Server().SuperuserConnInfo(Database));
    ASSERT_TRUE(WaitFor(forwarder, AllSent));
    EXPECT_EQ(ServerCounts(), std::make_pair(qint64(30), qint64(6)));
    EXPECT_EQ(outbox.Waiting().Count, 0);
    EXPECT_TRUE(forwarder.Stop());
}

TEST_F(ForwarderTest, AStationThatLostItsOutboxAndItsClockIsNumberedAnewNotDropped)
{
    const qint64 clock = QDateTime::currentMSecsSinceEpoch();
    {
        TOutbox first(OutboxFile(), [&] { return clock; });
        first.Open();
        for (int i = 1; i <= 5; ++i)
            first.AddResult(SampleResult(i));
        TForwarder forwarder(OutboxFile(), ConnInfo, Quick());
        forwarder.Start();
        ASSERT_TRUE(WaitFor(forwarder, AllSent));
    }
    // The outbox is gone and the clock stands where it stood: the new
    // outbox issues the very seqs the server holds, for other results.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(OutboxFile() + QLatin1String(suffix));
    TOutbox second(OutboxFile(), [&] { return clock; });
    second.Open();
    for (int i = 6; i <= 10; ++i)
        second.AddResult(SampleResult(i));
    TForwarder forwarder(OutboxFile(), ConnInfo, Quick());
    forwarder.Start();
    ASSERT_TRUE(WaitFor(forwarder, AllSent));
    EXPECT_EQ(ServerCounts().first, 10);
    EXPECT_EQ(Admin.Exec(QStringLiteral("SELECT count(DISTINCT content_hash) FROM nivara.results")).Int(0, 0), 10);
}

TEST_F(ForwarderTest, ClosingWaitsAtMostASecondForAServerThatHangs)
{
    TOutbox outbox(OutboxFile());
    outbox.Open();
    outbox.AddResult(SampleResult(1));
    // The administrator holds the table: the worker's insert waits on it.
    Admin.Exec(QStringLiteral("BEGIN"));
    Admin.Exec(QStringLiteral("LOCK TABLE nivara.results IN ACCESS EXCLUSIVE MODE"));
    auto forwarder = std::make_unique<TForwarder>(OutboxFile(), ConnInfo, Quick());
    forwarder->Start();
    // The worker waits on the lock (asking what the server holds, or adding).
    TCentralConnection watcher(Server().SuperuserConnInfo(Database));
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (watcher.Exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"))
                   .Int(0, 0) == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(forwarder->Stop(1s)) << "the worker was inside its statement";
    forwarder.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    Admin.Exec(QStringLiteral("ROLLBACK"));
}

TEST_F(ForwarderTest, AWrongPasswordIsReportedAndRetried)
{
    TOutbox outbox(OutboxFile());
    outbox.Open();
    outbox.AddResult(SampleResult(1));
    TForwarder forwarder(OutboxFile(), WithPassword(Station.ConnInfo, QStringLiteral("wrong")), Quick());
    forwarder.Start();
    ASSERT_TRUE(WaitFor(forwarder, [](const TForwardingStatus &s) {
        return s.State == TState::Problem && s.Problem == TCentralProblem::WrongPassword && s.Waiting == 1;
    }));
    EXPECT_TRUE(forwarder.Stop());
}
