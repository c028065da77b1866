#pragma once

// The forwarding worker's status as it reports it, for the benchmark to wait
// on: the worker hands each status over on its own thread, the benchmark
// waits for the one it needs.

#include "app/forwarding/ForwardingStatus.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class TForwarderWatch {
public:
    // What TForwarder::Start takes.
    std::function<void(const TForwardingStatus &)> Reporter()
    {
        return [this](const TForwardingStatus &Status) {
            {
                std::lock_guard lock(FMutex);
                FLast = Status;
            }
            FChanged.notify_all();
        };
    }

    // Waits until the worker says the server has everything; false after Limit.
    bool WaitAllSent(std::chrono::milliseconds Limit)
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(
            lock, Limit, [&] { return FLast.State == TForwardingStatus::TState::AllSent && FLast.Waiting == 0; });
    }

    TForwardingStatus Last() const
    {
        std::lock_guard lock(FMutex);
        return FLast;
    }

private:
    mutable std::mutex FMutex; // guards FLast
    std::condition_variable FChanged;
    TForwardingStatus FLast;
};
