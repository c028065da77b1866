/*
 * Waits with poll() until one socket is readable or writable.
 */
#include "central/CentralSocketWait.h"

#include <cerrno>
#include <poll.h>

bool WaitForCentralSocket(int Socket, bool ForWrite, int TimeoutMs)
{
    pollfd waited{Socket, short(ForWrite ? POLLOUT : POLLIN), 0};
    for (;;) {
        const int ready = ::poll(&waited, 1, TimeoutMs);
        // Zero means the limit ran out; error or hang-up events also count as ready.
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return true; // let libpq meet the error itself
    }
}
