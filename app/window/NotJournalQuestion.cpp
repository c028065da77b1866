#include "app/window/NotJournalQuestion.h"

#include "app/texts/ProgramTexts.h"
#include "app/window/AppError.h"
#include "journal/JournalSniff.h"
#include "journal/WaitCursor.h"
#include "storage/FileStamp.h"

#include <QDir>

namespace {

// Why the file is not a journal, in the operator's words; empty for a
// journal.
QString Reason(TJournalLook Look)
{
    switch (Look) {
    case TJournalLook::Journal: return {};
    case TJournalLook::Utf16: return ProgramTexts::sNotJournalUtf16();
    case TJournalLook::Utf8: return ProgramTexts::sNotJournalUtf8();
    case TJournalLook::NulBytes: return ProgramTexts::sNotJournalNulBytes();
    case TJournalLook::Semicolons: return ProgramTexts::sNotJournalSemicolons();
    }
    return {};
}

// Read as what it is, not byte for byte.
bool TextOfItsOwn(TJournalLook Look)
{
    return Look == TJournalLook::Utf8 || Look == TJournalLook::Utf16;
}

// A few of the characters Windows-1251 lacks, quoted.
QString LackingExamples(const TJournalRecoding &Recoding)
{
    QString examples = u'«' + Recoding.LackingExamples.join(QStringLiteral("», «")) + u'»';
    if (Recoding.OtherLacking)
        examples += QStringLiteral(", …");
    return examples;
}

// The question, and what Windows-1251 lacks when it lacks something.
QString WithLacking(QString Question, const QString &Lacking, const TJournalRecoding &Recoding)
{
    if (Recoding.Lacking > 0)
        Question += u'\n' + Lacking.arg(QString::number(Recoding.Lacking), LackingExamples(Recoding));
    return Question;
}

} // namespace

std::optional<JournalRows> TNotJournalQuestions::Read(QWidget *Parent, const QString &FileName)
{
    // Stamped before it is read: a file changed while it is read counts as
    // changed since.
    const TWritten stamp = Stamp(FileName);
    TJournalFileContents contents = [&] {
        WaitCursor wait;
        return ReadJournalFileContents(FileName);
    }();
    FLastRead = {stamp, contents.Look, contents.Recoding};
    if (const QString reason = Reason(contents.Look); !reason.isEmpty()) {
        const QString shown = QDir::toNativeSeparators(FileName);
        const QString question = TextOfItsOwn(contents.Look)
                                     ? WithLacking(ProgramTexts::sForeignTextOpen().arg(shown, reason),
                                                   ProgramTexts::sForeignTextLacking(), contents.Recoding)
                                     : ProgramTexts::sNotJournalOpen().arg(shown, reason);
        if (!FDialogs.ConfirmWarning(Parent, question, ProgramTexts::sNotJournalCaption())) {
            FLastRead = {};
            return std::nullopt;
        }
    }
    return std::move(contents.Rows);
}

bool TNotJournalQuestions::AsRead(const QString &FileName) const
{
    return FLastRead.File.File.Size >= 0 && FLastRead.File == Stamp(FileName);
}

void TNotJournalQuestions::Taken()
{
    FJournal = FLastRead;
}

void TNotJournalQuestions::Save(QWidget *Parent, const QString &FileName, const std::function<void()> &Save)
{
    // The journal's bytes may keep the file looking foreign after it is
    // saved (a spreadsheet's semicolons are written back as they were
    // read): the operator is not asked again at every save of the day.
    bool allowed = FAllowed.File.Size >= 0 && Stamp(FileName) == FAllowed;
    if (!allowed) {
        const QString shown = QDir::toNativeSeparators(FileName);
        QString question;
        if (TextOfItsOwn(FJournal.Look) && FJournal.File.File.Size >= 0 && FJournal.File == Stamp(FileName)) {
            // The file this journal was read from, as it was: it becomes the
            // journal's own Windows-1251, as a whole.
            question = WithLacking(ProgramTexts::sForeignTextSave().arg(shown, Reason(FJournal.Look)),
                                   ProgramTexts::sForeignTextSaveLacking(), FJournal.Recoding);
        } else if (const QString reason = Reason(SniffJournalFile(FileName).value_or(TJournalLook::Journal));
                   !reason.isEmpty()) {
            question = ProgramTexts::sNotJournalSave().arg(shown, reason);
        }
        if (!question.isEmpty()) {
            if (!FDialogs.ConfirmWarning(Parent, question, ProgramTexts::sNotJournalCaption()))
                throw ECommandCancelled();
            allowed = true;
        }
    }
    Save();
    FAllowed = allowed ? Stamp(FileName) : TWritten{};
}

TNotJournalQuestions::TWritten TNotJournalQuestions::Stamp(const QString &FileName)
{
    return {FileName, FileStampOf(FileName)};
}
