// The POSIX side of the result log's file: pwrite(2) and fdatasync(2), and
// the folder synced after the file is opened, for a name just made.

#include "app/durability/ResultLogFile.h"

#include "app/durability/ResultLog.h"
#include "storage/DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Any earlier handle is closed first. The file is opened write-only and created with mode 0644 if
// missing, but never truncated, so records already on disk stay and Flush decides what to cut. The
// result is errno on failure and 0 on success; the folder is synced so that a name just created is
// durable too.
int TResultLogFile::Open(const QString &FileName)
{
    Close();
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    FHandle = fd;
    DurableFile::SyncFolder(QFileInfo(FileName).absolutePath());
    return 0;
}

void TResultLogFile::Close() noexcept
{
    if (FHandle >= 0)
        ::close(int(FHandle));
    FHandle = -1;
}

int TResultLogFile::Truncate(qint64 Length)
{
    // Returns 0 on success, otherwise errno.
    return ::ftruncate(int(FHandle), off_t(Length)) == 0 ? 0 : errno;
}

int TResultLogFile::WriteAt(qint64 Offset, QByteArrayView Bytes)
{
    qint64 written = 0;
    // pwrite may write fewer bytes than asked, so the loop goes on from where it stopped and
    // retries after EINTR. A write of zero bytes with no error is returned as ENOSPC, so the loop
    // cannot spin.
    while (written < Bytes.size()) {
        const ssize_t n =
            ::pwrite(int(FHandle), Bytes.data() + written, size_t(Bytes.size() - written), off_t(Offset + written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        written += n;
    }
    return 0;
}

int TResultLogFile::Sync()
{
    // fdatasync flushes the data and the file's size before returning.
    return ::fdatasync(int(FHandle)) == 0 ? 0 : errno;
}

TJournalFileStamp TJournalFileStamp::Of(const QString &FileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(FileName).constData(), &st) != 0)
        return {};
    // Seconds and nanoseconds are joined into one count, so 2 s and 5 ns give 2000000005. A failed
    // stat gives the default stamp, with Exists false.
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            quint64(st.st_ino)};
}
