#pragma once

// The forwarding worker: on a thread of its own, it sends the central
// database what the outbox holds and the server has not confirmed, in
// batches, until nothing waits; then it sleeps until the station adds a
// record (Wake) or a while has passed. Each batch goes in one transaction
// that adds a record only when the server lacks its identity, so a batch
// whose answer was lost is simply sent again. On every (re)connection it
// first asks the server what it holds: those records are confirmed at once,
// and an identity the server holds with another content is numbered anew.
// A failure closes the connection and waits before the next try, twice as
// long each time up to a ceiling; connect and statement time-outs and TCP
// keepalives come with the connection (central/), so a dead link is noticed.
//
// Threads: Start, Wake, Stop and Status are called on the station's main
// thread; everything else runs on the worker's thread, which has its own
// connection to the server and its own to the outbox (TOutbox::Attach).
// The state both threads see lives in one shared block behind one mutex;
// the worker keeps that block alive for itself, so a worker that Stop
// stopped waiting for (still inside a statement) ends later on its own
// without touching anything freed.

#include "app/forwarding/ForwardingStatus.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

struct TForwarderOptions {
    // A batch starts at BatchSize records. While the worker catches up, a
    // full batch that went through within BatchTime makes the next one
    // twice as large, up to MaxBatchSize; one slower than twice BatchTime
    // halves it, and a failure starts again from BatchSize. So a station
    // back after days offline catches up in few commits where its line is
    // fast, and a slow line keeps its batches well inside the statement
    // time limit.
    int BatchSize = 500;
    int MaxBatchSize = 16'000;
    std::chrono::milliseconds BatchTime{1000};
    std::chrono::milliseconds FirstRetry{1000};
    std::chrono::milliseconds RetryCeiling{60'000};
    // Nothing waits: how long it sleeps before it looks again unasked.
    std::chrono::milliseconds IdleCheck{60'000};
};

class TForwarder {
public:
    TForwarder(QString OutboxFileName, QString ConnInfo, TForwarderOptions Options = {});
    // Stop() with its default wait.
    ~TForwarder();
    TForwarder(const TForwarder &) = delete;
    TForwarder &operator=(const TForwarder &) = delete;

    // Starts the worker. OnStatus runs on the worker's thread whenever the
    // status changes; it must only hand the status on (queue it).
    void Start(std::function<void(const TForwardingStatus &)> OnStatus = {});
    // The outbox has a new record: send it now rather than at the next look.
    void Wake();
    // Asks the worker to end and waits for it at most Wait. Returns whether
    // it ended; one that did not is left to end by itself.
    bool Stop(std::chrono::milliseconds Wait = std::chrono::seconds(1));
    TForwardingStatus Status() const;

private:
    struct TShared;
    static void Run(std::shared_ptr<TShared> Shared);

    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};
