/*
 * Scrolls the grid to its bottom after a row is appended at the model's end, when the editor was
 * closed and the view was at the end. The rowsAboutToBeInserted handler decides this while the
 * scroll bar still shows the old end. A shared flag carries the answer to the rowsInserted
 * handler.
 */
#include "journal/GridFollow.h"

#include "journal/JournalGrid.h"

#include <QScrollBar>

#include <memory>
#include <utility>

bool FollowsAppendedRow(const TGridFollowView &View)
{
    return !View.EditorOpen && View.ScrollPosition >= View.ScrollMaximum;
}

void FollowAppendedRows(TJournalGrid &Grid)
{
    QAbstractItemModel *model = Grid.model();
    // Decided before the row exists: afterwards the end has moved away.
    auto follow = std::make_shared<bool>(false);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, &Grid,
                     [&Grid, model, follow](const QModelIndex &Parent, int First) {
                         Grid.LayOutPendingRows();
                         const QScrollBar *bar = Grid.verticalScrollBar();
                         *follow = !Parent.isValid() && First == model->rowCount() &&
                                   FollowsAppendedRow({Grid.IsEditing(), bar->value(), bar->maximum()});
                     });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &Grid, [&Grid, follow] {
        // Reads and clears the flag in one step.
        if (std::exchange(*follow, false))
            Grid.scrollToBottom();
    });
}
