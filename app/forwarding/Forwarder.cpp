/*
 * Runs the forwarding worker. TForwarder owns a thread running Run and shares a TShared block with
 * it through shared_ptr copies, so the block outlives a detached worker. Start sets the callback
 * and starts Run once; Wake and Stop set flags under the mutex and notify the condition variable
 * the worker sleeps on. Each pass of Run attaches the outbox if needed, opens, checks and
 * reconciles a central connection if needed, then sends one batch of unconfirmed records and
 * adapts the batch size. Any exception closes the connection and backs off. Every status change
 * goes through Publish.
 */
#include "app/forwarding/Forwarder.h"

#include "app/forwarding/Outbox.h"
#include "central/CentralCheck.h"
#include "central/CentralConnection.h"
#include "central/CentralSender.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

struct TForwarder::TShared {
    const QString OutboxFileName;
    const QString ConnInfo;
    const TForwarderOptions Options;
    // Written by Start before the thread exists and only read by the worker afterwards, so it is
    // read without the lock.
    std::function<void(const TForwardingStatus &)> OnStatus; // set before the thread starts

    // Guards everything below, shared by the main thread and the worker.
    mutable std::mutex Mutex;
    std::condition_variable Changed; // a wake, a stop, or the worker's end
    // A wake that arrives while the worker is busy sending is not lost: the next Sleep sees Woken
    // in its predicate and returns at once.
    bool Woken = false;
    bool Stopping = false;
    // Set only by the worker as its very last step; Stop waits for it on Changed.
    bool Ended = false;
    TForwardingStatus Status;

    TShared(QString Outbox, QString Conn, TForwarderOptions Opts)
        : OutboxFileName(std::move(Outbox)), ConnInfo(std::move(Conn)), Options(Opts)
    {
    }

    bool StopRequested() const
    {
        std::lock_guard lock(Mutex);
        return Stopping;
    }

    // Sleeps for at most For; a stop always ends the sleep, a wake only when
    // WakeEnds. Returns false when the worker is to end.
    bool Sleep(std::chrono::milliseconds For, bool WakeEnds)
    {
        std::unique_lock lock(Mutex);
        // The predicate absorbs spurious wakeups; the wait ends early only on a stop, or on a wake
        // when WakeEnds is set.
        Changed.wait_for(lock, For, [&] { return Stopping || (WakeEnds && Woken); });
        // Cleared even after a timeout, so one wake ends at most one sleep.
        Woken = false;
        return !Stopping;
    }

    // Change edits a copy; an unchanged status returns before the callback. So a back-off that
    // keeps the same count does not reach OnStatus again.
    void Publish(const std::function<void(TForwardingStatus &)> &Change)
    {
        TForwardingStatus now;
        {
            std::lock_guard lock(Mutex);
            TForwardingStatus next = Status;
            Change(next);
            if (next == Status)
                return;
            Status = next;
            now = next;
        }
        // Called after the mutex is released, so the callback may call Status without deadlocking.
        if (OnStatus)
            OnStatus(now);
    }
};

namespace {

void NoteWaiting(TForwardingStatus &Status, const TOutboxWaiting &Waiting)
{
    Status.Waiting = Waiting.Count;
    Status.Oldest = Waiting.Oldest;
}

// On a (re)connection: every seq from now on is above the server's highest,
// and what the server holds already of what waits is confirmed without
// being sent again (or numbered anew when it holds other content).
void Reconcile(TCentralSender &Sender, TOutbox &Outbox, int Window)
{
    // Raised first, so that any seq the outbox issues or renumbers below lies above the server's
    // highest.
    Outbox.RaiseFloor(Sender.MaxSeq());
    // Only the first Window unconfirmed records are compared; the rest go through ordinary
    // batches.
    const TOutboxBatch waiting = Outbox.Unconfirmed(Window);
    std::map<qint64, QByteArray> hashes;
    for (const TCentralResult &r : waiting.Results)
        hashes[r.Seq] = r.ContentHash;
    for (const TCentralLabel &l : waiting.Labels)
        hashes[l.Seq] = CentralContentHash(l);
    if (hashes.empty())
        return;
    std::vector<qint64> confirmed;
    std::vector<qint64> conflicting;
    // The std::map keeps seqs ascending, so begin() is the lowest waiting seq. For example, local
    // 100 with hash H1 and the server holding 100 with H1 is confirmed, while the server holding
    // 101 with H2 against a local H3 is renumbered.
    for (const TCentralHeld &held : Sender.ServerHas(hashes.begin()->first, Window)) {
        const auto local = hashes.find(held.Seq);
        if (local == hashes.end())
            continue;
        (local->second == held.ContentHash ? confirmed : conflicting).push_back(held.Seq);
    }
    Outbox.Confirm(confirmed);
    for (qint64 seq : conflicting)
        Outbox.Renumber(seq);
}

} // namespace

TForwarder::TForwarder(QString OutboxFileName, QString ConnInfo, TForwarderOptions Options)
    : FShared(std::make_shared<TShared>(std::move(OutboxFileName), std::move(ConnInfo), Options))
{
}

TForwarder::~TForwarder()
{
    Stop();
}

void TForwarder::Start(std::function<void(const TForwardingStatus &)> OnStatus)
{
    // A second Start while the thread is joinable does nothing and keeps the first callback.
    if (FThread.joinable())
        return;
    FShared->OnStatus = std::move(OnStatus);
    // Set without the lock because no worker exists yet; this initial state triggers no callback.
    FShared->Status.State = TForwardingStatus::TState::Connecting;
    // The thread holds its own copy of the shared_ptr, which keeps the block alive after a detach.
    FThread = std::thread(&TForwarder::Run, FShared);
}

void TForwarder::Wake()
{
    {
        std::lock_guard lock(FShared->Mutex);
        FShared->Woken = true;
    }
    // Notified after the lock is released, so the woken worker does not block at once on the
    // mutex.
    FShared->Changed.notify_all();
}

bool TForwarder::Stop(std::chrono::milliseconds Wait)
{
    if (!FThread.joinable())
        return true;
    bool ended;
    {
        std::unique_lock lock(FShared->Mutex);
        FShared->Stopping = true;
        FShared->Changed.notify_all();
        // The same condition variable carries the stop to the worker and the end back. For
        // example, a worker stuck 30 s in a statement makes a 1 s Stop return false.
        ended = FShared->Changed.wait_for(lock, Wait, [&] { return FShared->Ended; });
    }
    if (ended)
        FThread.join();
    else
        FThread.detach(); // it holds its own share of the state
    return ended;
}

TForwardingStatus TForwarder::Status() const
{
    std::lock_guard lock(FShared->Mutex);
    return FShared->Status;
}

void TForwarder::Run(std::shared_ptr<TShared> Shared)
{
    using TState = TForwardingStatus::TState;
    const TForwarderOptions &options = Shared->Options;
    // Built on the worker's thread, so its database connection is opened, used and closed here
    // only.
    TOutbox outbox(Shared->OutboxFileName);
    TCentralConnection connection;
    // The current back-off: doubled after each failure up to RetryCeiling, and reset to FirstRetry
    // after a sent batch or an empty outbox.
    std::chrono::milliseconds retry = options.FirstRetry;
    int batchSize = options.BatchSize;

    // What waits, when the outbox can say; the count stays as it was when not.
    const auto noteWaiting = [&](TForwardingStatus &s) {
        // Errors here are swallowed, so reporting one failure cannot raise another inside Publish.
        try {
            if (outbox.Available())
                NoteWaiting(s, outbox.Waiting());
        } catch (const EOutbox &) {
        }
    };
    // Closes the connection, says why, and waits before the next try; a
    // record added meanwhile only updates the count.
    const auto failed = [&](TCentralProblem Problem, const QString &Detail, bool OfOutbox) {
        connection.Close();
        // After a failure, sending starts again from the base batch size.
        batchSize = options.BatchSize;
        Shared->Publish([&](TForwardingStatus &s) {
            s.State = TState::Problem;
            s.Problem = Problem;
            s.Detail = Detail;
            s.OutboxProblem = OfOutbox;
            noteWaiting(s);
        });
        // The deadline is taken before doubling. With a 1 s start and a 60 s ceiling the waits are
        // 1, 2, 4, 8, 16, 32, 60, 60 s.
        const auto until = std::chrono::steady_clock::now() + retry;
        retry = std::min(retry * 2, options.RetryCeiling);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds::zero())
                return true;
            // A wake ends this sleep but not the back-off: the loop refreshes the waiting count
            // and sleeps the time left until the deadline.
            if (!Shared->Sleep(left, true))
                return false;
            Shared->Publish(noteWaiting);
        }
    };

    while (!Shared->StopRequested()) {
        try {
            // Each is reopened only when absent; failed closes only the connection, so a server
            // failure leaves the outbox attached.
            if (!outbox.Available())
                outbox.Attach();
            if (!connection.IsOpen()) {
                connection.Open(Shared->ConnInfo);
                // The same check the settings dialog runs, now on the open connection; any problem
                // becomes an ECentral and goes through failed.
                const TCentralCheck check = CheckCentral(connection);
                if (check.Problem != TCentralProblem::None)
                    throw ECentral(check.Problem, check.Message);
                TCentralSender sender(connection);
                // Runs only right after a new connection, before its first batch.
                Reconcile(sender, outbox, options.BatchSize);
            }
            const auto started = std::chrono::steady_clock::now();
            const TOutboxBatch batch = outbox.Unconfirmed(batchSize);
            const int records = int(batch.Results.size() + batch.Labels.size());
            // Nothing waits: back-off and batch size are reset, and the worker sleeps for
            // IdleCheck or until woken.
            if (records == 0) {
                batchSize = options.BatchSize;
                retry = options.FirstRetry;
                Shared->Publish([&](TForwardingStatus &s) {
                    // Replacing the whole status clears the problem, detail, count and oldest time
                    // in one step; only LastConfirmed is kept.
                    s = TForwardingStatus{TState::AllSent, TCentralProblem::None, {}, false, 0, {}, s.LastConfirmed};
                });
                if (!Shared->Sleep(options.IdleCheck, true))
                    break;
                continue;
            }
            // The count it shows is the one after the last batch: counting
            // again before each batch would read what waits twice a batch.
            Shared->Publish([&](TForwardingStatus &s) {
                s.State = TState::Sending;
                s.Problem = TCentralProblem::None;
                s.Detail.clear();
                s.OutboxProblem = false;
                // Counts only when the shown count is zero, as after AllSent; otherwise the count
                // left by the last batch stands.
                if (s.Waiting == 0)
                    NoteWaiting(s, outbox.Waiting());
            });
            TCentralSender sender(connection);
            const TCentralBatchOutcome outcome = sender.SendBatch(batch.Results, batch.Labels);
            // If the process ends between SendBatch and these writes, the next connection's
            // Reconcile confirms what the server already holds.
            outbox.Confirm(outcome.Confirmed);
            for (qint64 seq : outcome.Conflicting)
                outbox.Renumber(seq);
            retry = options.FirstRetry;
            const auto took = std::chrono::steady_clock::now() - started;
            // With the defaults, a full batch of 500 in 0.4 s makes the next 1000, capped at
            // 16000. A batch taking 2.5 s halves the size, never below 500. A partial batch within
            // the time keeps its size.
            if (records == batchSize && took < options.BatchTime)
                batchSize = std::min(batchSize * 2, std::max(options.MaxBatchSize, options.BatchSize));
            else if (took > 2 * options.BatchTime)
                batchSize = std::max(batchSize / 2, options.BatchSize);
            // Counted before Publish, so the outbox query does not run while the mutex is held.
            const TOutboxWaiting left = outbox.Waiting();
            Shared->Publish([&](TForwardingStatus &s) {
                NoteWaiting(s, left);
                // LastConfirmed moves only when this batch confirmed something.
                if (!outcome.Confirmed.empty())
                    s.LastConfirmed = QDateTime::currentDateTime();
            });
        } catch (const ECentral &e) {
            // failed returns false when a stop arrived during its back-off, which ends the loop.
            if (!failed(e.Problem(), e.Message(), false))
                break;
        } catch (const EOutbox &e) {
            if (!failed(TCentralProblem::Other, QString::fromUtf8(e.what()), true))
                break;
        } catch (const std::exception &e) {
            if (!failed(TCentralProblem::Other, QString::fromUtf8(e.what()), false))
                break;
        }
    }
    // Closed on this thread before Ended is published, so the connection is gone by the time Stop
    // sees the end.
    connection.Close();
    {
        std::lock_guard lock(Shared->Mutex);
        Shared->Ended = true;
    }
    Shared->Changed.notify_all();
}
