/*
 * Hands out a copy of the snapshot, taken under the lock Update uses.
 */
#include "analyzer/LinkMonitor.h"

TLinkSnapshot TLinkMonitor::Snapshot() const
{
    std::lock_guard Lock(FMutex);
    return FSnapshot;
}
