/*
 * Splits a journal file name at its last slash, backslash or colon into a folder part, which keeps
 * the separator, and a name part. It builds the window title from the name part. It also finds the
 * first numbered new-journal name in the current file's folder that nothing on disk occupies.
 */
#include "journal/JournalNames.h"

#include "journal/JournalTexts.h"

#include <QFileInfo>

namespace {

qsizetype LastSeparator(const QString &fileName)
{
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName.at(i);
        if (c == u'/' || c == u'\\' || c == u':')
            return i;
    }
    // With no separator, callers add 1 to get 0: the name part is then the whole string and the
    // folder part is empty.
    return -1;
}

bool NameTaken(const QString &fileName)
{
    // A dangling link counts as taken: saving would write through it.
    const QFileInfo info(fileName);
    return info.exists() || info.isSymLink();
}

} // namespace

QString JournalNamePart(const QString &fileName)
{
    return fileName.mid(LastSeparator(fileName) + 1);
}

QString JournalFolderPart(const QString &fileName)
{
    return fileName.left(LastSeparator(fileName) + 1);
}

QString JournalTitle(const QString &programTitle, const QString &fileName)
{
    return programTitle + u'(' + JournalNamePart(fileName) + u')';
}

QString NextNewJournalName(const QString &newJournalBase, const QString &currentFileName)
{
    const QString folder = JournalFolderPart(currentFileName);
    // Counts up from 1 and returns the first free name, so names freed by deleted journals are
    // reused.
    for (qint64 n = 1;; ++n) {
        const QString candidate = folder + newJournalBase + QString::number(n) + JournalTexts::JournalExtension();
        if (!NameTaken(candidate))
            return candidate;
    }
}
