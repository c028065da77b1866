// errno, as a POSIX open of a tty reports it.

#include "serial/PortOpenFailure.h"

#include <cerrno>
#include <system_error>

TPortFailureKind ClassifyOpenError(int OsError)
{
    // EWOULDBLOCK is what a refused non-blocking flock reports; ENXIO and ENODEV mean a device
    // node with no device behind it.
    switch (OsError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return TPortFailureKind::NoDevice;
    case EACCES:
    case EPERM: return TPortFailureKind::NoPermission;
    case EBUSY:
    case EWOULDBLOCK: return TPortFailureKind::Busy;
    default: return TPortFailureKind::Other;
    }
}

std::string OsErrorText(int OsError)
{
    return std::generic_category().message(OsError);
}
