/*
 * Ties a TLabelCompletion to the journal grid through three callbacks: the journal's current
 * labels, the suppliers' file name derived from the settings file's name, and a report for
 * problems. The grid's editor-created hook then attaches that completion to each editor opened on
 * the label column.
 */
#include "app/window/GridLabelCompletion.h"

#include "app/results/LabelCandidates.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/FormDialogs.h"
#include "app/window/LabelCompletion.h"
#include "journal/JournalDocument.h"
#include "journal/JournalGrid.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

// The journal's labels, first row first.
QStringList JournalLabels(const JournalModel &Model)
{
    QStringList labels;
    // Row 0 is left out; the labels are read from row 1 to the last row, and each call reads them
    // afresh.
    for (int row = 1; row < Model.RowCount(); ++row)
        labels << Model.Cell(JournalModel::LabelColumn, row);
    return labels;
}

} // namespace

TGridLabelCompletion::TGridLabelCompletion(TJournalGrid &Grid, const JournalDocument &Journal, IFormDialogs &Dialogs,
                                           std::function<QString()> IniFileName, QWidget *Window)
    : QObject(Window)
{
    // The completion's parent is this unit, and this unit's parent is Window, so Qt deletes both
    // with the window.
    FCompletion =
        new TLabelCompletion([&Journal] { return JournalLabels(Journal.Model()); },
                             [IniFileName = std::move(IniFileName)] { return SupplierListFileName(IniFileName()); },
                             [&Dialogs, Window](const QString &Problem) {
                                 // A zero-delay single shot defers the box to the event loop, so
                                 // no modal box runs while an editor is opening. Problem is
                                 // captured by value because the box runs after this call has
                                 // returned.
                                 QTimer::singleShot(0, Window, [&Dialogs, Window, Problem] {
                                     Dialogs.ShowError(Window, Problem, ProgramTexts::sSuppliersFileCaption());
                                 });
                             },
                             this);
    // This hook replaces any earlier OnEditorCreated. The QPointer turns null if the completion is
    // destroyed while the grid still holds the hook, and editors then open without completion.
    Grid.OnEditorCreated = [completion = QPointer<TLabelCompletion>(FCompletion)](TJournalGrid *, int ACol, int,
                                                                                  QLineEdit *Editor) {
        if (ACol == JournalModel::LabelColumn && completion)
            completion->Attach(Editor);
    };
}

void TGridLabelCompletion::ReadSuppliers()
{
    FCompletion->ReadSuppliers();
}
