#pragma once

// The Summary command: "Сводка" over the window (modal to it, closed by the
// operator) of the rows the grid's selection spans, or of the whole journal
// when the selection lies within one row (the current cell), with the rows
// outside the norms in force counted. A label still in the grid's editor is
// the journal's before the figures are taken.

class IFormDialogs;
class JournalDocument;
class QWidget;
class TJournalGrid;
class TNormMarks;

class TSummaryCommand {
public:
    TSummaryCommand(TJournalGrid &Grid, const JournalDocument &Journal, const TNormMarks &Marks, IFormDialogs &Dialogs,
                    QWidget *Window);

    void Execute();

private:
    TJournalGrid &FGrid;
    const JournalDocument &FJournal;
    const TNormMarks &FMarks;
    IFormDialogs &FDialogs;
    QWidget *FWindow;
};
