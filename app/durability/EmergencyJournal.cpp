#include "app/durability/EmergencyJournal.h"

#include "journal/JournalFile.h"
#include "storage/DurableFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace EmergencyJournal {

namespace {

// One line per journal written: the log's path, TAB, the journal's path (UTF-8).
const QString kNoteName = QStringLiteral("Nivara.emergency");

// A name fits the folder's file system, and 255 bytes of UTF-8 as well:
// the folder may be a share on a server that counts bytes (as Wine's host
// does), whatever the volume reports.
bool NameFits(const QString &Folder, const QString &Name)
{
    constexpr qsizetype kMaxNameBytes = 255;
    return Name.toUtf8().size() <= kMaxNameBytes && DurableFile::NameFits(Folder, Name);
}

// Text without its last character (a surrogate pair is one).
QString WithoutLastCharacter(const QString &Text)
{
    const qsizetype n = Text.size();
    const bool pair = n >= 2 && Text[n - 1].isLowSurrogate() && Text[n - 2].isHighSurrogate();
    return Text.left(n - (pair ? 2 : 1));
}

QByteArray ReadNote(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds the line to the note in the first of Folders that takes it, unless
// one of them has it already (a journal written again in its place).
void Note(const QByteArray &Line, const QStringList &Folders)
{
    for (const QString &folder : Folders)
        if (!folder.isEmpty() && ReadNote(QDir(folder).filePath(kNoteName)).split('\n').contains(Line.chopped(1)))
            return;
    for (const QString &folder : Folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString note = QDir(folder).filePath(kNoteName);
        const QByteArray before = ReadNote(note);
        try {
            DurableFile::WriteFile(note, [&](const DurableFile::TWrite &Write) {
                Write(before);
                Write(Line);
            });
            return;
        } catch (const std::exception &) {
        }
    }
}

} // namespace

QString FreeName(const QString &Folder, const QString &JournalFileName, const QDateTime &Now)
{
    QString stem = QFileInfo(JournalFileName).completeBaseName();
    if (stem.isEmpty())
        stem = QStringLiteral("журнал");
    const QString added = QStringLiteral(" несохранённый ") + Now.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    const QDir folder(Folder);
    for (int n = 1;; ++n) {
        const QString suffix = added + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".txt");
        // The name is the journal's plus these additions: a name near the
        // limit would leave no room for them, and the journal would be
        // written nowhere.
        QString fitting = stem;
        while (!fitting.isEmpty() && !NameFits(Folder, fitting + suffix))
            fitting = WithoutLastCharacter(fitting);
        const QString name = folder.filePath(fitting + suffix);
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString Write(const JournalRows &Rows, const QString &JournalFileName, const QString &LogFileName,
              const QStringList &Folders, const QDateTime &Now, const QString &Previous)
{
    QBuffer journal;
    journal.open(QIODevice::WriteOnly);
    WriteJournal(Rows, journal);
    const auto put = [&journal](const QString &Name) {
        DurableFile::WriteFile(Name, [&](const DurableFile::TWrite &Write) { Write(journal.data()); });
    };
    QString written;
    // In place of the earlier one, so that one session leaves one file.
    if (!Previous.isEmpty() && QFileInfo(Previous).isFile()) {
        try {
            put(Previous);
            written = Previous;
        } catch (const std::exception &) {
            // It keeps what it had; the rows go elsewhere.
        }
    }
    for (const QString &folder : Folders) {
        if (!written.isEmpty())
            break;
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString name = FreeName(folder, JournalFileName, Now);
        try {
            put(name);
            written = name;
        } catch (const std::exception &) {
            QFile::remove(name); // nothing of it, should a part be there
        }
    }
    if (written.isEmpty())
        return {};
    // The note goes beside the journal, or, where that fails, into the
    // next folder that takes it: the next start looks in all of them.
    QStringList noteFolders{QFileInfo(written).absolutePath()};
    noteFolders += Folders;
    Note((LogFileName + QLatin1Char('\t') + written + QLatin1Char('\n')).toUtf8(), noteFolders);
    return written;
}

QStringList TakeNotes(const QString &LogFileName, const QStringList &Folders)
{
    QStringList taken;
    QSet<QString> seen;
    for (const QString &folder : Folders) {
        const QString note = QDir(folder).filePath(kNoteName);
        const QString canonical = QFileInfo(note).canonicalFilePath();
        if (folder.isEmpty() || canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        QByteArray kept;
        bool changed = false;
        for (const QByteArray &line : ReadNote(note).split('\n')) {
            if (line.isEmpty())
                continue;
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 2 && QString::fromUtf8(fields[0]) == LogFileName) {
                taken << QString::fromUtf8(fields[1]);
                changed = true;
            } else {
                kept += line + '\n';
            }
        }
        if (!changed)
            continue;
        if (kept.isEmpty())
            QFile::remove(note);
        else
            try {
                DurableFile::WriteFile(note, [&](const DurableFile::TWrite &Write) { Write(kept); });
            } catch (const std::exception &) {
                // Told once more next time: better than not at all.
            }
    }
    return taken;
}

} // namespace EmergencyJournal
