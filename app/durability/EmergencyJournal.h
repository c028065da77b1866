#pragma once

// The last resort while the result log cannot be written (before an
// acknowledgement, and at an orderly end: an end of session, a termination
// signal): the journal's unsaved rows would live only in memory, so the
// whole journal goes into a file of its own, never over one that exists, in
// the first folder that takes it; a note beside it tells the next start
// where it went.

#include "journal/JournalRows.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace EmergencyJournal {

// The name such a journal gets in Folder: the journal's stem, then
// " несохранённый " with Now, a number where that is taken, and ".txt". A
// stem too long for the file system's limit on one name is cut, by whole
// characters, so that the additions always fit.
QString FreeName(const QString &Folder, const QString &JournalFileName, const QDateTime &Now);

// Writes Rows as a journal named after JournalFileName and Now into the
// first of Folders that takes it, and notes it there for the log
// LogFileName. Previous, when given, is a journal this program wrote so
// before in the same session: it is replaced first (whole: it stays as it
// was until the new one is on disk). Returns the file written, or nothing
// when no folder took it.
QString Write(const JournalRows &Rows, const QString &JournalFileName, const QString &LogFileName,
              const QStringList &Folders, const QDateTime &Now, const QString &Previous = {});

// The journals noted for LogFileName in any of Folders, oldest first; those
// notes are removed (others' stay).
QStringList TakeNotes(const QString &LogFileName, const QStringList &Folders);

} // namespace EmergencyJournal
