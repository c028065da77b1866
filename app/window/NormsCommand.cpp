#include "app/window/NormsCommand.h"

#include "app/results/QualityNormsFile.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/FormDialogs.h"
#include "app/window/NormMarks.h"
#include "app/window/NumberEdit.h"

#include <optional>
#include <stdexcept>

TNormsCommand::TNormsCommand(TNormMarks &Marks, IFormDialogs &Dialogs, QWidget *Window,
                             std::function<QString()> IniFileName)
    : FMarks(Marks), FDialogs(Dialogs), FWindow(Window), FIniFileName(std::move(IniFileName))
{
}

void TNormsCommand::ReadFile()
{
    // Beside the settings file, whatever became of reading it.
    FFileName = NormsFileName(FIniFileName());
    const TNormsFileContents contents = ReadNormsFile(FFileName);
    FMarks.SetNorms(contents.Norms);
    if (!contents.Problems.isEmpty())
        FDialogs.ShowError(FWindow, NormsProblemsText(contents), ProgramTexts::sNormsFileCaption());
}

void TNormsCommand::Execute()
{
    const std::optional<TQualityNorms> norms =
        FDialogs.EditNorms(FWindow, FMarks.Norms(), numedit::RegionalDecimalSeparator());
    if (!norms)
        return;
    // In force at once; a file that cannot be written is said, and the
    // norms last until the program ends.
    FMarks.SetNorms(*norms);
    try {
        WriteNormsFile(FFileName.isEmpty() ? NormsFileName(FIniFileName()) : FFileName, *norms);
    } catch (const std::runtime_error &e) {
        FDialogs.ShowError(FWindow, QString::fromStdString(e.what()), ProgramTexts::sNormsFileCaption());
    }
}
