/*
 * Reads and writes the tally as one fixed-length line with the count written twice, so a torn
 * write parses as nothing. Take reads what the last run left, then writes 0 through Set. Set
 * records in FOnDisk what the file holds and skips writes that would not change it.
 */
#include "app/durability/UnsecuredTally.h"

#include "app/durability/ResultLogFile.h"

#include <QByteArray>
#include <QFile>

#include <charconv>

namespace {

constexpr char kPrefix[] = "Nivara unsecured ";
constexpr int kDigits = 10;

QByteArray Line(int Count)
{
    // Zero-padded to ten digits so every non-negative int gives a line of one length: 42 becomes
    // 0000000042, and the line is the prefix plus 22 bytes.
    const QByteArray number = QByteArray::number(Count).rightJustified(kDigits, '0');
    return kPrefix + number + ' ' + number + '\n';
}

// The count of a whole line; nothing for anything else.
std::optional<int> Parse(const QByteArray &Bytes)
{
    const QByteArray prefix(kPrefix);
    // Comparing the size with Line(0) rejects a short or overlong read before any digit is looked
    // at.
    if (Bytes.size() != Line(0).size() || !Bytes.startsWith(prefix) || !Bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArray first = Bytes.mid(prefix.size(), kDigits);
    if (Bytes.mid(prefix.size() + kDigits + 1, kDigits) != first)
        return std::nullopt;
    int count = 0;
    const auto [end, error] = std::from_chars(first.constData(), first.constData() + first.size(), count);
    // from_chars must consume all ten digits; a stray character inside the count makes the line
    // unreadable.
    if (error != std::errc() || end != first.constData() + first.size() || count < 0)
        return std::nullopt;
    return count;
}

} // namespace

TUnsecuredTally::TUnsecuredTally(QString FileName) : FFileName(std::move(FileName)) {}

QString TUnsecuredTally::FileNameFor(const QString &LogFileName)
{
    return LogFileName + QStringLiteral(".unsecured");
}

std::optional<int> TUnsecuredTally::Take()
{
    std::optional<int> left;
    QFile file(FFileName);
    if (file.exists()) {
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(1024) : QByteArray();
        left = Parse(bytes);
        // A file that cannot be opened or parsed gives -1, and a stored 0 is reported as nothing.
        if (!left)
            left = -1;
        else if (*left == 0)
            left.reset();
    }
    // Made now, while there is room, so that later counts need none.
    FOnDisk = -1;
    // With FOnDisk forgotten, Set writes even when the file already says 0, so a torn or missing
    // file is made whole here.
    Set(0);
    return left;
}

bool TUnsecuredTally::Set(int Count)
{
    if (Count == FOnDisk)
        return true;
    const QByteArray line = Line(Count);
    TResultLogFile file;
    if (file.Open(FFileName) != 0 || file.WriteAt(0, line) != 0 || file.Truncate(line.size()) != 0 ||
        file.Sync() != 0) {
        FOnDisk = -1; // what it holds now is not known
        return false;
    }
    FOnDisk = Count;
    return true;
}
