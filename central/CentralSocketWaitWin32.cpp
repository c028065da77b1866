// Windows has no poll(): select() on the SOCKET libpq hands out as an int,
// as libpq itself waits on Windows. Not WSAPoll, which up to Windows 10 2004
// never reports a connection refused, so the wait would run to its limit.
#include "central/CentralSocketWait.h"

#include <winsock2.h>

bool WaitForCentralSocket(int Socket, bool ForWrite, int TimeoutMs)
{
    const SOCKET socket = static_cast<SOCKET>(Socket);
    fd_set ready;
    fd_set failed; // a connection refused or reset shows here, not as writable
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    const int waitMs = TimeoutMs < 0 ? 0 : TimeoutMs;
    timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
    const int count = ::select(0, ForWrite ? nullptr : &ready, ForWrite ? &ready : nullptr, &failed, &limit);
    // An error of select's own: let libpq meet the socket's error itself.
    return count != 0;
}
