// The POSIX side of the file errors: errno numbers.

#include "storage/FileError.h"

#include <cerrno>
#include <cstring>

// Maps an errno value, or the program's own kNotARegularFile, to a short Russian cause for the
// user; related numbers share one text, so a full disk and an exceeded quota read the same.
QString FileErrorCause(int ErrorCode)
{
    switch (ErrorCode) {
    case kNotARegularFile: return NotARegularFileCause();
    case ENOSPC:
    case EDQUOT: return QStringLiteral("на диске нет места");
    case EROFS: return QStringLiteral("диск доступен только для чтения");
    case EACCES:
    case EPERM: return QStringLiteral("нет прав доступа");
    case ENOENT: return QStringLiteral("папка или файл не найдены");
    case ENOTDIR: return QStringLiteral("часть пути не является папкой");
    case EISDIR: return QStringLiteral("это папка, а не файл");
    case EIO: return QStringLiteral("ошибка ввода-вывода (неисправность диска или носителя)");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case EFBIG: return QStringLiteral("файл слишком велик");
    case ELOOP: return QStringLiteral("слишком много символических ссылок в пути");
    case EMFILE:
    case ENFILE: return QStringLiteral("открыто слишком много файлов");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("файл занят");
    case ENXIO:
    case ENODEV: return QStringLiteral("устройство недоступно");
    // Any number not listed keeps both its code and strerror's text, read in the local 8-bit
    // encoding, so an unmapped error still shows its number beside the system's words.
    default:
        return QStringLiteral("системная ошибка %1 (%2)")
            .arg(ErrorCode)
            .arg(QString::fromLocal8Bit(std::strerror(ErrorCode)));
    }
}

namespace SystemError {

// Reads errno as it is now, so it must be called before any other call that may change it.
int Last()
{
    return errno;
}

// The platform's own codes for denied access and for a folder, so that shared code needs no errno
// names.
int AccessDenied()
{
    return EACCES;
}

int IsAFolder()
{
    return EISDIR;
}

// Only ENOENT counts as missing; ENOTDIR, a path running through a file, is left to be reported as
// an error.
bool IsMissing(int ErrorCode)
{
    return ErrorCode == ENOENT;
}

} // namespace SystemError
