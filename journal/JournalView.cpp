/*
 * Connects a journal document to a grid: the grid shows the document's model in the journal font,
 * allows editing only while the label column is selected, and marks the journal modified each time
 * an edit text is fetched.
 */
#include "journal/JournalView.h"

#include "journal/JournalDocument.h"
#include "journal/JournalGrid.h"

QFont JournalFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

void MainGridSelectCell(TJournalGrid &grid, int ACol)
{
    grid.SetEditing(ACol == JournalModel::LabelColumn);
}

void MainGridGetEditText(JournalDocument &journal)
{
    journal.SetJournalModified(true);
}

void AttachJournalGrid(TJournalGrid &grid, JournalDocument &journal)
{
    grid.setModel(&journal.Model());
    grid.setFont(JournalFont());
    // Both handlers capture by reference, so the grid and the journal must outlive them.
    grid.OnSelectCell = [&grid](TJournalGrid *, int ACol, int, bool &) { MainGridSelectCell(grid, ACol); };
    grid.OnGetEditText = [&journal](TJournalGrid *, int, int, QString &) { MainGridGetEditText(journal); };
    grid.FitColumns();
}
