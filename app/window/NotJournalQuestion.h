#pragma once

// The operator's say before Open or the start reads, or a save writes over, a
// file that is plainly not a journal (see JournalSniff): a spreadsheet's
// file, UTF-8 or UTF-16 text. It is decided once for a file: a file taken as
// UTF-8 or UTF-16 is read as what it is, so that its letters show right
// (JournalEncoding), and a save writes it over only as a whole journal in
// Windows-1251, after asking, never one file in two encodings; the operator
// who says no keeps the file as it was and may save under another name.
// Characters Windows-1251 lacks stand as "?" in the journal: both questions
// say how many there are and show a few, while the file keeps them until it
// is written over.

#include "app/window/FormDialogs.h"
#include "journal/JournalFile.h"
#include "storage/FileStamp.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

class TNotJournalQuestions {
public:
    explicit TNotJournalQuestions(IFormDialogs &Dialogs) : FDialogs(Dialogs) {}

    // The rows of the file for Open or the start: a journal, or a file that
    // is not there (the empty journal), at once; a file that is plainly not
    // a journal once the operator allows it. Nothing when the operator keeps
    // it closed. Throws EJournalFile when it cannot be read.
    std::optional<JournalRows> Read(QWidget *Parent, const QString &FileName);
    // Whether the file is as the last Read found it.
    bool AsRead(const QString &FileName) const;
    // The rows of the last Read have become the journal: its saves are
    // asked about as that file's.
    void Taken();

    // Runs Save, which writes the journal into the file, once the operator
    // has allowed it for a file that is plainly not a journal; throws ECommandCancelled
    // when the operator keeps the file as it is. A file that the last save
    // allowed so wrote, and that nobody changed since, is not asked about
    // again: what it holds is the journal's own.
    void Save(QWidget *Parent, const QString &FileName, const std::function<void()> &Save);

private:
    // Which file a read or save found or left behind: its name and identity
    // on the disk.
    struct TWritten {
        QString FileName;
        TFileStamp File;
        bool operator==(const TWritten &) const = default;
    };
    static TWritten Stamp(const QString &FileName);

    // A file as a Read found it, and how it looked then.
    struct TRead {
        TWritten File;
        TJournalLook Look = TJournalLook::Journal;
        TJournalRecoding Recoding;
    };

    IFormDialogs &FDialogs;
    TWritten FAllowed;
    TRead FLastRead; // by the last Read
    TRead FJournal;  // the file the journal was read from
};
