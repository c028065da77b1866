#pragma once

// The journal being worked on, as one session: the document, its result log
// (recovery at start-up, a fresh log at every transition, a copy elsewhere
// where the log cannot take a result or an end, the results on no disk
// counted for the next start), the remembered journal that start-up
// could not read, and the transitions New, Open, Save, Save As and closing,
// each one sequence. The window builds the widgets and calls these; every
// question goes through IFormDialogs. Errors of reading and writing
// propagate to the caller, which shows them.

#include "app/durability/ResultLog.h"
#include "app/forwarding/Outbox.h"
#include "app/window/FormDialogs.h"
#include "app/window/NotJournalQuestion.h"
#include "journal/JournalDocument.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TJournalLog;
class TJournalOutbox;
class TResultSafekeeping;

class TJournalSession {
public:
    // Parent: the window the dialogs belong to. CommitEditor hands a label
    // still in the grid's editor to the journal. IniFileName names the
    // settings file as it stands when asked.
    TJournalSession(IFormDialogs &Dialogs, QWidget *Parent, std::function<void()> CommitEditor,
                    std::function<QString()> IniFileName);
    ~TJournalSession();
    TJournalSession(const TJournalSession &) = delete;
    TJournalSession &operator=(const TJournalSession &) = delete;

    JournalDocument &Document() { return FJournal; }
    const JournalDocument &Document() const { return FJournal; }
    TJournalLog &Log() { return *FLog; }

    // Start-up: reads the journal the settings name, asking about a file
    // that is plainly not a journal as Open does. One that exists but cannot
    // be read, or that the operator keeps closed, is worked on under a fresh
    // name, so that a Save cannot write over it, and stays the remembered
    // one (see RememberedFileName); a read error is thrown.
    void LoadRemembered();
    // Start-up, once the journal is read: recovers what the log LogFileName
    // holds, or starts it afresh, and tells the operator what came back;
    // then opens the outbox beside it (see OutboxOpening). OnSecured follows
    // the log's state. Returns the poll state the log kept, for the poller
    // to go on from.
    std::optional<TPollSnapshot> RecoverOrStartLog(const QString &LogFileName,
                                                   std::function<void(bool Secured, const QString &Cause)> OnSecured);

    // A result entered into the journal and secured in the log with the
    // poll state that came with it, then in the outbox; a poll state that
    // enters nothing.
    void EnterResult(const QStringList &TextsFromColumn2, const TPollSnapshot &Poll);
    void NotePoll(const TPollSnapshot &Poll);
    // A poll state that must be on disk before polling goes on (an
    // acknowledgement dropped); whether it, and all before it, is in the log.
    bool NotePollOnDisk(const TPollSnapshot &Poll);
    // Whether every result entered is on a disk, so that the analyzer may
    // be acknowledged: where the log cannot take it, the journal is written
    // elsewhere; where nothing can be written, false. False too while the
    // outbox, once open, cannot take what the log could.
    bool SecureResults();
    // What start-up found of the outbox: a damaged one replaced, or one
    // that cannot be used, with what to tell the operator.
    const TOutboxOpening &OutboxOpening() const { return FOutboxOpening; }
    // The journal's outbox, once start-up has opened it.
    TJournalOutbox *Outbox() const { return FOutbox.get(); }
    // Results entered so far.
    int ResultsEntered() const { return FResultsEntered; }

    // The question about unsaved changes; false when the operator cancels.
    // Yes saves (an error keeps the window open).
    bool AskToSaveChanges();
    void New();
    void Open();
    void Save();
    void SaveAs();
    // Closing: the question about unsaved changes, then StopPolling, which
    // waits for the poller's last pass, and the question again if that
    // pass brought a result. False when the operator cancels (polling may
    // have stopped by then); on "No" the unsaved work goes and does not
    // come back.
    bool Close(const std::function<void()> &StopPolling);
    // Closing on "No": the unsaved work goes and does not come back.
    void LetUnsavedWorkGo();
    // An end without a question: with the log failing, the unsaved journal
    // is written to a file of its own; the next start says where, or how
    // many results were lost where nothing could be written.
    void EndSession();

    // The journal the settings remember: the one start-up could not read
    // until the work is saved under another name, otherwise the current one.
    QString RememberedFileName() const;

    // The file dialogs' filter and default suffix.
    static QString FileDialogFilter();
    static QString FileDialogDefaultSuffix();

private:
    // The journal reached its file or was replaced: the unread name is
    // forgotten and the log starts afresh.
    void Settled();
    // The journal as it is now is what the log starts from.
    void StartLogAfresh();
    QString WithDefaultSuffix(const QString &FileName) const;
    IFormDialogs::TFileDialogSetup FileDialogSetup() const;
    QStringList EmergencyFolders() const;
    void ReportEmergencyJournals();
    void ReportLostResults();

    IFormDialogs &FDialogs;
    QWidget *FParent;
    std::function<void()> FCommitEditor;
    std::function<QString()> FIniFileName;
    JournalDocument FJournal;
    std::unique_ptr<TJournalLog> FLog;                // after FJournal, which it watches
    std::unique_ptr<TResultSafekeeping> FSafekeeping; // after FLog, which it uses
    std::unique_ptr<TJournalOutbox> FOutbox;          // after FLog: a label reaches the log first
    TOutboxOpening FOutboxOpening;
    TNotJournalQuestions FNotJournal;
    QString FUnreadJournalFileName; // the remembered journal start-up could not read
    QString FLogFileName;
    int FResultsEntered = 0;
};
