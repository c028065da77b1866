/*
 * Counts the results entered since everything was last on a disk and, when asked, makes them
 * durable. It first retries the journal log, then falls back on a copy of the unsaved journal
 * written to an emergency folder. Either success sets the count and the persisted tally to zero. A
 * failure stores the current count in the tally, which the next start reads through TakeLost.
 */
#include "app/durability/ResultSafekeeping.h"

#include "app/durability/EmergencyJournal.h"
#include "app/durability/JournalLog.h"
#include "journal/JournalDocument.h"

#include <QDateTime>

TResultSafekeeping::TResultSafekeeping(JournalDocument &Journal, TJournalLog &Log,
                                       std::function<QStringList()> EmergencyFolders)
    : FJournal(Journal)
    , FLog(Log)
    , FEmergencyFolders(std::move(EmergencyFolders))
    , FTally(TUnsecuredTally::FileNameFor(Log.FileName()))
{
}

std::optional<int> TResultSafekeeping::TakeLost()
{
    return FTally.Take();
}

bool TResultSafekeeping::Secure()
{
    // Nothing is written while no result is counted; EndSession always tries.
    return FUnsecured == 0 || SecureNow();
}

bool TResultSafekeeping::EndSession()
{
    return SecureNow();
}

bool TResultSafekeeping::SecureNow()
{
    // Retry's own result is not used; Secured is checked after it.
    FLog.Retry();
    // A journal saved since holds them in its own file.
    if (FLog.Secured() || !FJournal.JournalModified() || WriteElsewhere()) {
        // The copy elsewhere is attempted only when the log is still behind and the journal has
        // unsaved changes.
        AllOnDisk();
        return true;
    }
    FTally.Set(FUnsecured);
    return false;
}

void TResultSafekeeping::Settled()
{
    FElsewhere.clear();
    AllOnDisk();
}

bool TResultSafekeeping::WriteElsewhere()
{
    const QString written =
        EmergencyJournal::Write(FJournal.Model().Rows(), FJournal.JournalFileName(), FLog.FileName(),
                                FEmergencyFolders(), QDateTime::currentDateTime(), FElsewhere);
    // An empty name means no folder took the copy, and the name of the earlier copy is kept for
    // the next try.
    if (written.isEmpty())
        return false;
    FElsewhere = written;
    return true;
}

void TResultSafekeeping::AllOnDisk()
{
    FUnsecured = 0;
    FTally.Set(0);
}
