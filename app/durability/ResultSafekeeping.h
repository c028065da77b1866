#pragma once

// Every result handed over is on a disk before the analyzer is told that it
// may let it go: in the result log; where the log cannot take it, in the
// journal's own file (when it has been saved since) or in a journal written
// elsewhere (EmergencyJournal), which is replaced by the next such copy of
// the same session. Where nothing can be written the acknowledgement waits
// (the analyzer keeps the result), and the results on no disk are counted
// in the tally (UnsecuredTally), so that the next start can say how many
// were lost if the program ends before a write succeeds.

#include "app/durability/UnsecuredTally.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JournalDocument;
class TJournalLog;

class TResultSafekeeping {
public:
    // EmergencyFolders: where a journal written elsewhere may go, in order
    // (and where the next start looks for its note).
    TResultSafekeeping(JournalDocument &Journal, TJournalLog &Log, std::function<QStringList()> EmergencyFolders);

    // Start-up: how many results the last run left on no disk when it
    // ended; -1: some, how many is not known; nothing: none.
    std::optional<int> TakeLost();

    // A result has just been entered into the journal and handed to the log.
    void Entered() { ++FUnsecured; }
    // Whether every result entered is on a disk; writes it where it can
    // (the log again, else the journal elsewhere) when it is not yet.
    bool Secure();
    // An end without a question: with the log behind, the unsaved journal
    // goes elsewhere. Returns whether everything is on a disk.
    bool EndSession();
    // The journal reached its file, was replaced or let go: nothing is owed
    // any more, and a later copy elsewhere is a file of its own.
    void Settled();

private:
    // The log again, else the journal elsewhere; counts what stays on no disk.
    bool SecureNow();
    bool WriteElsewhere();
    void AllOnDisk();

    JournalDocument &FJournal;
    TJournalLog &FLog;
    std::function<QStringList()> FEmergencyFolders;
    TUnsecuredTally FTally;
    QString FElsewhere; // the journal written elsewhere this session
    int FUnsecured = 0; // results entered since everything was last on a disk
};
