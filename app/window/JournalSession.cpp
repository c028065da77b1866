#include "app/window/JournalSession.h"

#include "app/durability/EmergencyJournal.h"
#include "app/durability/JournalLog.h"
#include "app/durability/RecoveryReport.h"
#include "app/durability/ResultSafekeeping.h"
#include "app/forwarding/JournalOutbox.h"
#include "app/settings/SettingsLocation.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/AppError.h"
#include "app/window/SettingsMessages.h"

#include <QDir>
#include <QFileInfo>

TJournalSession::TJournalSession(IFormDialogs &Dialogs, QWidget *Parent, std::function<void()> CommitEditor,
                                 std::function<QString()> IniFileName)
    : FDialogs(Dialogs)
    , FParent(Parent)
    , FCommitEditor(std::move(CommitEditor))
    , FIniFileName(std::move(IniFileName))
    , FJournal(ProgramTexts::sJournalTexts())
    , FNotJournal(Dialogs)
{
}

TJournalSession::~TJournalSession() = default;

// ---- Start-up ---------------------------------------------------------------

void TJournalSession::LoadRemembered()
{
    const QString name = FJournal.JournalFileName();
    // The remembered journal that exists but could not be read, or that
    // the operator kept closed as it is plainly not a journal (asked as
    // Open asks): work on under a fresh name, so that a later Save cannot
    // write over it, but go on naming it in the settings (see
    // RememberedFileName).
    const auto keepClosed = [&] {
        FUnreadJournalFileName = name;
        FJournal.NewJournal();
    };
    std::optional<JournalRows> rows;
    try {
        rows = FNotJournal.Read(FParent, name);
    } catch (...) {
        keepClosed();
        throw;
    }
    if (!rows) {
        keepClosed();
        return;
    }
    FJournal.LoadJournal(name, std::move(*rows));
    FNotJournal.Taken();
}

std::optional<TPollSnapshot> TJournalSession::RecoverOrStartLog(const QString &LogFileName,
                                                                std::function<void(bool, const QString &)> OnSecured)
{
    FLogFileName = LogFileName;
    // As it stands before recovery moves or restarts it: its newest result
    // may not have reached the outbox.
    TResultLogContents logged;
    try {
        logged = ReadResultLog(FLogFileName);
    } catch (const std::exception &) {
        // Recovery reports it.
    }
    FLog = std::make_unique<TJournalLog>(FJournal, FLogFileName);
    FSafekeeping = std::make_unique<TResultSafekeeping>(FJournal, *FLog, [this] { return EmergencyFolders(); });
    QObject::connect(FLog.get(), &TJournalLog::SecuredChanged, FLog.get(), std::move(OnSecured));
    // Work a crash left only in the log wins over the journal read before.
    std::optional<TJournalLog::TRecovered> recovered;
    const bool read = RunReportingErrors([&] { recovered = FLog->Recover(); });
    if (!read || !recovered) {
        FLog->StartAfresh();
    } else {
        // The recovered journal is the one being worked on now, whatever
        // start-up could not read before.
        if (recovered->Place != TRecoveryPlace::Nothing)
            FUnreadJournalFileName.clear();
        FDialogs.ShowInformation(FParent, RecoveryReport(*recovered), ProgramTexts::sRecoveryCaption());
    }
    ReportEmergencyJournals();
    ReportLostResults();
    FOutbox = std::make_unique<TJournalOutbox>(FJournal.Model(), OutboxFileName(FLogFileName));
    FOutboxOpening = FOutbox->Open(logged);
    return FLog->Poll();
}

// ---- Results ------------------------------------------------------------------

void TJournalSession::EnterResult(const QStringList &TextsFromColumn2, const TPollSnapshot &Poll)
{
    const int row = FJournal.Model().EntryRow();
    FLog->EnterResult(TextsFromColumn2, Poll);
    ++FResultsEntered;
    FSafekeeping->Entered();
    FOutbox->EnterResult(row, TextsFromColumn2, Poll, FJournal.JournalFileName());
}

void TJournalSession::NotePoll(const TPollSnapshot &Poll)
{
    FLog->NotePoll(Poll);
}

bool TJournalSession::NotePollOnDisk(const TPollSnapshot &Poll)
{
    FLog->NotePoll(Poll); // a state already noted is not appended again
    FLog->Retry();
    return FLog->Secured();
}

bool TJournalSession::SecureResults()
{
    // Both, each writing what it owes. The outbox holds the acknowledgement
    // back while the log takes results; where the log cannot either (a full
    // disk), the journal written elsewhere holds them as before, and the
    // outbox writes what it owes once it can.
    const bool onDisk = FSafekeeping->Secure();
    const bool inOutbox = FOutbox->Secure() || !FLog->Secured();
    return onDisk && inOutbox;
}

// ---- Transitions ----------------------------------------------------------------

bool TJournalSession::AskToSaveChanges()
{
    FCommitEditor();
    if (!FJournal.JournalModified())
        return true;
    switch (FDialogs.AskSaveOnClose(FParent, ProgramTexts::sSaveQuestion(), ProgramTexts::sDataChanged())) {
    case TSaveAnswer::Cancel: return false;
    case TSaveAnswer::Yes:
        Save(); // an error keeps the window open
        return true;
    case TSaveAnswer::No: return true;
    }
    return false;
}

void TJournalSession::New()
{
    FCommitEditor();
    if (FJournal.JournalModified() &&
        FDialogs.Confirm(FParent, ProgramTexts::sSaveQuestion(), QStringLiteral("Confirm")))
        Save(); // a failed save ends New before anything is emptied
    FJournal.NewJournal();
    StartLogAfresh();
}

void TJournalSession::Open()
{
    const QString chosen = WithDefaultSuffix(FDialogs.GetOpenFileName(FParent, FileDialogSetup()));
    if (chosen.isEmpty())
        return;
    // Read first, so that a file that is plainly not a journal is asked
    // about before anything else.
    const auto read = [&] { return FNotJournal.Read(FParent, chosen); };
    std::optional<JournalRows> rows = read();
    if (!rows)
        return;
    // Asked after the dialog, so that results that came while it was open
    // are covered; asked again for one that comes while the question is.
    for (int entered = -1; entered != FResultsEntered;) {
        entered = FResultsEntered;
        if (!AskToSaveChanges())
            return; // a failed save ends Open by its error
    }
    // The save may have gone into that very file: what is there now.
    if (!FNotJournal.AsRead(chosen) && !(rows = read()))
        return;
    // The name changes only once the file has been read, so that a file
    // that could not be read is never overwritten by the journal on show.
    FJournal.LoadJournal(chosen, std::move(*rows));
    FNotJournal.Taken();
    FJournal.SetJournalFileName(chosen);
    StartLogAfresh();
    TellIfJournalNameNotRemembered(FDialogs, FParent, FIniFileName(), chosen);
}

void TJournalSession::Save()
{
    FCommitEditor();
    const QString name = FJournal.JournalFileName();
    FNotJournal.Save(FParent, name, [&] { FJournal.SaveJournal(name); });
    Settled();
}

void TJournalSession::SaveAs()
{
    const QString chosen = WithDefaultSuffix(FDialogs.GetSaveFileName(FParent, FileDialogSetup()));
    if (chosen.isEmpty())
        return;
    FCommitEditor();
    // Keeps the name it had when the write fails, so title and name agree.
    FNotJournal.Save(FParent, chosen, [&] { FJournal.SaveJournal(chosen); });
    FJournal.SetJournalFileName(chosen);
    Settled();
    TellIfJournalNameNotRemembered(FDialogs, FParent, FIniFileName(), chosen);
}

void TJournalSession::Settled()
{
    FUnreadJournalFileName.clear();
    StartLogAfresh();
}

void TJournalSession::StartLogAfresh()
{
    FLog->StartAfresh();
    FSafekeeping->Settled();
}

bool TJournalSession::Close(const std::function<void()> &StopPolling)
{
    if (!AskToSaveChanges())
        return false;
    const int enteredBeforeStop = FResultsEntered;
    StopPolling();
    // The pass the poller finished may have brought a result after the
    // answer; it is acknowledged already, so the journal is its only copy.
    if (FResultsEntered != enteredBeforeStop && !AskToSaveChanges())
        return false;
    // Closing on "No" lets the unsaved work go: it does not come back at the
    // next start.
    LetUnsavedWorkGo();
    return true;
}

void TJournalSession::LetUnsavedWorkGo()
{
    if (FJournal.JournalModified())
        StartLogAfresh();
}

void TJournalSession::EndSession()
{
    // With the log failing, the unsaved rows would otherwise live only in
    // memory, which is about to go.
    if (!FSafekeeping->EndSession())
        qWarning("the unsaved journal could not be written anywhere");
}

QString TJournalSession::RememberedFileName() const
{
    return FUnreadJournalFileName.isEmpty() ? FJournal.JournalFileName() : FUnreadJournalFileName;
}

// ---- Helpers ------------------------------------------------------------------

QString TJournalSession::FileDialogFilter()
{
    return QStringLiteral("text files (.txt) (*.txt)");
}

QString TJournalSession::FileDialogDefaultSuffix()
{
    return QStringLiteral("txt");
}

IFormDialogs::TFileDialogSetup TJournalSession::FileDialogSetup() const
{
    return {FJournal.JournalFileName(), FileDialogFilter(), FileDialogDefaultSuffix()};
}

QString TJournalSession::WithDefaultSuffix(const QString &FileName) const
{
    return ::WithDefaultSuffix(FileName, FileDialogDefaultSuffix());
}

QStringList TJournalSession::EmergencyFolders() const
{
    // Where an unsaved journal goes at an end the log could not secure, and
    // where the next start looks for the note about it.
    return {QFileInfo(FJournal.JournalFileName()).absolutePath(), QDir::homePath(),
            QFileInfo(FLogFileName).absolutePath()};
}

void TJournalSession::ReportEmergencyJournals()
{
    for (const QString &journal : EmergencyJournal::TakeNotes(FLogFileName, EmergencyFolders()))
        FDialogs.ShowInformation(FParent, ProgramTexts::sEmergencyJournal().arg(journal),
                                 ProgramTexts::sRecoveryCaption());
}

void TJournalSession::ReportLostResults()
{
    const std::optional<int> lost = FSafekeeping->TakeLost();
    if (!lost)
        return;
    FDialogs.ShowInformation(
        FParent, *lost < 0 ? ProgramTexts::sResultsLostUncounted() : ProgramTexts::sResultsLost().arg(*lost),
        ProgramTexts::sRecoveryCaption());
}
