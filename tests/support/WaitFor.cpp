/*
 * WaitFor runs the Qt event loop until a condition holds or a timeout passes. TWatchdog's thread
 * aborts the process if the object is not destroyed within its limit.
 */
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

bool WaitFor(const std::function<bool()> &Done, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    QTimer tick; // wakes the wait below to look at Done again
    tick.start(10);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Done is asked once more, so a condition met just as the deadline expires still counts as
    // success.
    return Done();
}

TWatchdog::TWatchdog(std::chrono::milliseconds Limit, const char *Message)
    : FThread([this, Limit, Message] {
        std::unique_lock lock(FMutex);
        // With the predicate, wait_for returns false only when Limit passed while FDone stayed
        // false.
        if (!FDoneChanged.wait_for(lock, Limit, [this] { return FDone; })) {
            std::fprintf(stderr, "hang: %s\n", Message);
            std::abort();
        }
    })
{
}

TWatchdog::~TWatchdog()
{
    {
        std::lock_guard lock(FMutex);
        // FDone is set under the mutex before notifying, so the waiting thread cannot check it
        // between the set and the wake-up.
        FDone = true;
    }
    FDoneChanged.notify_all();
    FThread.join();
}
