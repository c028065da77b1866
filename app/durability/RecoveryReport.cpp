/*
 * Turns what recovery returned into the operator's message: one paragraph per fact, in a fixed
 * order: what came back, where it went, what could not be placed or read, and where the log was
 * copied.
 */
#include "app/durability/RecoveryReport.h"

#include "app/texts/ProgramTexts.h"

#include <QStringList>

QString RecoveryReport(const TJournalLog::TRecovered &Recovered)
{
    QStringList parts;
    if (Recovered.Place != TRecoveryPlace::Nothing)
        parts << ProgramTexts::sRecovered().arg(Recovered.Results).arg(Recovered.Labels);
    if (Recovered.Place == TRecoveryPlace::AsLogBegan) {
        using TFileWas = TJournalLog::TFileWas;
        // Any FileWas other than Missing or Unreadable, the default AsLogBegan included, reads as
        // a changed file.
        const QString was = Recovered.FileWas == TFileWas::Missing ? ProgramTexts::sJournalFileMissing()
                            : Recovered.FileWas == TFileWas::Unreadable
                                ? ProgramTexts::sJournalFileUnreadable().arg(Recovered.FileError)
                                : ProgramTexts::sJournalFileChanged();
        parts << ProgramTexts::sRecoveredAsLogBegan().arg(Recovered.JournalFileName, was, Recovered.RecoveredAs);
    }
    if (Recovered.Place == TRecoveryPlace::NewJournal)
        parts << ProgramTexts::sRecoveredIntoNewJournal().arg(Recovered.RecoveredAs);
    if (Recovered.Unplaced > 0)
        parts << ProgramTexts::sLabelsUnplaced().arg(Recovered.Unplaced);
    if (Recovered.Unreadable > 0)
        parts << ProgramTexts::sLogRecordsUnreadable().arg(Recovered.Unreadable);
    // The copy is news only when not everything came back as it was.
    const bool plain =
        Recovered.Place == TRecoveryPlace::IntoFile && Recovered.Unplaced == 0 && Recovered.Unreadable == 0;
    // An IntoFile recovery with no unplaced labels and no damaged records never mentions the copy.
    if (!plain && !Recovered.LogCopy.isEmpty())
        parts << ProgramTexts::sLogCopiedAs().arg(Recovered.LogCopy);
    // Parts are separated by an empty line; with no parts the message is empty.
    return parts.join(QStringLiteral("\n\n"));
}
