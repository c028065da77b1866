#include "journal/JournalSniff.h"

#include "journal/JournalEncoding.h"
#include "storage/FileError.h"
#include "storage/RegularFile.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace {

// A spreadsheet's row has a separator between every two of its columns; a
// label with a semicolon or two in it does not make a file a spreadsheet.
constexpr int kManySemicolons = 3;

bool SemicolonsWithoutTabs(QByteArrayView Bytes)
{
    if (Bytes.contains('\t'))
        return false;
    int inLine = 0;
    for (const char c : Bytes) {
        if (c == '\n')
            inLine = 0;
        else if (c == ';' && ++inLine >= kManySemicolons)
            return true;
    }
    return false;
}

} // namespace

TJournalLook SniffJournal(QByteArrayView FirstBytes)
{
    const QByteArrayView bytes = FirstBytes.first(std::min(FirstBytes.size(), kJournalSniffBytes));
    switch (JournalEncodingOf(bytes)) {
    case TJournalEncoding::Utf16Le:
    case TJournalEncoding::Utf16Be: return TJournalLook::Utf16;
    case TJournalEncoding::Utf8:
        // Text without a mark holds no NUL bytes, UTF-8 as little as a journal.
        if (bytes.startsWith("\xEF\xBB\xBF") || !bytes.contains('\0'))
            return TJournalLook::Utf8;
        break;
    case TJournalEncoding::Windows1251: break;
    }
    if (bytes.contains('\0'))
        return TJournalLook::NulBytes;
    if (SemicolonsWithoutTabs(bytes))
        return TJournalLook::Semicolons;
    return TJournalLook::Journal;
}

std::optional<TJournalLook> SniffJournalFile(const QString &FileName)
{
    // Regular files only: a pipe or a device is no journal to judge, and
    // reading it could block or take its data.
    try {
        TRegularFileReader file;
        if (!file.Open(FileName))
            return std::nullopt;
        QByteArray bytes(kJournalSniffBytes, Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const qint64 n = file.Read(bytes.data() + filled, bytes.size() - filled);
            if (n == 0)
                break;
            filled += qsizetype(n);
        }
        bytes.truncate(filled);
        return SniffJournal(bytes);
    } catch (const EFileError &) {
        return std::nullopt;
    }
}
