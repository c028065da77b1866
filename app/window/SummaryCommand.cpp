/*
 * Execute commits the grid's open editor and collects the selected rows, or every journal row. It
 * turns each row into its column texts and summarizes them, with a norm check when norms are set.
 * It then opens TSummaryDialog without blocking; the dialog deletes itself when closed.
 */
#include "app/window/SummaryCommand.h"

#include "app/results/DaySummary.h"
#include "app/results/QualityNorms.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/NormMarks.h"
#include "app/window/NumberEdit.h"
#include "app/window/SummaryDialog.h"
#include "journal/JournalColumns.h"
#include "journal/JournalDocument.h"
#include "journal/JournalGrid.h"

#include <optional>
#include <set>

TSummaryCommand::TSummaryCommand(TJournalGrid &Grid, const JournalDocument &Journal, const TNormMarks &Marks,
                                 IFormDialogs &Dialogs, QWidget *Window)
    : FGrid(Grid), FJournal(Journal), FMarks(Marks), FDialogs(Dialogs), FWindow(Window)
{
}

void TSummaryCommand::Execute()
{
    FGrid.CommitEditor();
    const JournalModel &model = FJournal.Model();
    std::set<int> rows;
    for (const QModelIndex &cell : FGrid.selectionModel()->selectedIndexes())
        rows.insert(cell.row() + 1);
    // One row or none counts as no selection. For example, three cells picked in one row give a
    // single row, so the whole journal is summarized.
    const bool ofSelection = rows.size() > 1;
    if (!ofSelection)
        for (int row = 1; row < model.RowCount(); ++row)
            rows.insert(row);
    QList<QStringList> texts;
    for (const int row : rows) {
        QStringList cells;
        for (int col = 0; col < JournalColumns::Count; ++col)
            cells << model.Cell(col, row);
        texts << cells;
    }
    TSummarySetup setup;
    setup.DecimalSeparator = numedit::RegionalDecimalSeparator();
    const TQualityNorms &norms = FMarks.Norms();
    TNormCheck check;
    // With no norms, check stays empty and SummarizeRows gets no checker. Otherwise a column
    // without a norm yields nullopt and is not judged.
    if (!norms.IsEmpty())
        check = [&norms, separator = setup.DecimalSeparator](int Col, const QString &Text) -> std::optional<bool> {
            if (!norms.Norm(Col).IsSet())
                return std::nullopt;
            return norms.Breaks(Col, Text, separator);
        };
    setup.Summary = SummarizeRows(texts, setup.DecimalSeparator, check);
    setup.OfSelection = ofSelection;
    setup.Captions = ProgramTexts::sJournalTexts().Captions;
    setup.JournalFileName = FJournal.JournalFileName();
    setup.GridFont = FGrid.font();
    // A null preview means Qt's print preview. open() makes the dialog modal to the window without
    // blocking, and WA_DeleteOnClose frees it once closed.
    auto *dialog = new TSummaryDialog(std::move(setup), FDialogs, nullptr, FWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
