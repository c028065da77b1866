/*
 * Gives the window's commands and menus their texts from ProgramTexts, then access keys in a fixed
 * order, so that earlier commands get first pick of a key. A separate helper picks the polling
 * button's hint.
 */
#include "app/window/CommandTexts.h"

#include "app/texts/ProgramTexts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

void SetCommandTexts(const TCommandActions &Commands, QMenuBar &MenuBar, QMenu &FileMenu, QMenu &ServiceMenu)
{
    // The column captions are the journal model's own (its header row).
    FileMenu.setTitle(ProgramTexts::sFileMenu());
    // Each of these eight commands takes its text as its tooltip too, so its toolbar button's hint
    // is the command's own text.
    const std::pair<QAction *, QString> commands[] = {
        {Commands.New, ProgramTexts::sActNew()},
        {Commands.Open, ProgramTexts::sActOpen()},
        {Commands.Save, ProgramTexts::sActSave()},
        {Commands.SaveAs, ProgramTexts::sActSaveAs()},
        {Commands.Print, ProgramTexts::sActPrint()},
        {Commands.SavePdf, ProgramTexts::sActSavePdf()},
        {Commands.PrintPreview, ProgramTexts::sActPrintPreview()},
        {Commands.Summary, ProgramTexts::sSummaryMenu()},
    };
    for (const auto &[action, text] : commands) {
        action->setText(text);
        action->setToolTip(text);
    }
    // About and Norms get a text but no tooltip, since they are set apart from the loop.
    Commands.About->setText(ProgramTexts::sAbout());
    ServiceMenu.setTitle(ProgramTexts::sServiceMenu());
    Commands.Norms->setText(ProgramTexts::sActNorms());
    // The established commands pick their access keys first, so that the
    // newer ones do not take Print's П.
    AddAccessKeys({Commands.New, Commands.Open, Commands.Save, Commands.SaveAs, Commands.Print, Commands.SavePdf,
                   Commands.PrintPreview, Commands.Summary});
    // Norms gets its key in a separate, later call, so it can only take a key the established
    // group left free; the menu bar titles come last of all.
    AddAccessKeys({Commands.Norms});
    AddAccessKeys(MenuBar.actions());
}

QString PollingHint(bool Polling)
{
    // While polling runs, the hint says that pressing stops it; otherwise it says that pressing
    // starts it.
    return Polling ? ProgramTexts::sStopPolling() : ProgramTexts::sStartPolling();
}
