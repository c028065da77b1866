/*
 * Shows, in a label, statistics of the texts in the cells selected in a view. UpdateStatistics
 * recomputes them when the selection changes, when the model resets, or when changed data overlaps
 * the selection. The constructor connects these signals and fills the label once, so it is right
 * before any signal arrives.
 */
#include "app/window/SelectionStatusLabel.h"

#include "app/results/SelectionStatistics.h"
#include "app/window/NumberEdit.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

TSelectionStatusLabel::TSelectionStatusLabel(QAbstractItemView *View, QWidget *Parent) : QLabel(Parent), FView(View)
{
    setObjectName(QStringLiteral("SelectionStatus"));
    QAbstractItemModel *model = View->model();
    connect(View->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TSelectionStatusLabel::UpdateStatistics);
    // A result or a label can change a selected cell; changes elsewhere (most
    // of them) leave the figures as they are.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &TopLeft, const QModelIndex &BottomRight) {
                if (!FView || !FView->selectionModel())
                    return;
                // The changed block as a range, so each selected range can be tested for overlap.
                // One hit is enough, because UpdateStatistics rereads the whole selection anyway.
                const QItemSelectionRange changed(TopLeft, BottomRight);
                for (const QItemSelectionRange &range : FView->selectionModel()->selection()) {
                    if (range.intersects(changed)) {
                        UpdateStatistics();
                        return;
                    }
                }
            });
    connect(model, &QAbstractItemModel::modelReset, this, &TSelectionStatusLabel::UpdateStatistics);
    UpdateStatistics();
}

void TSelectionStatusLabel::UpdateStatistics()
{
    QStringList texts;
    if (FView && FView->selectionModel()) {
        // With nothing selected, no texts are collected and SelectionStatistics gets an empty
        // list.
        const QModelIndexList cells = FView->selectionModel()->selectedIndexes();
        texts.reserve(cells.size());
        for (const QModelIndex &cell : cells)
            texts << cell.data(Qt::DisplayRole).toString();
    }
    // The journal writes its values with the locale's separator.
    const QChar separator = numedit::RegionalDecimalSeparator();
    // The same separator is used to read the numbers and to write the figures, so what is parsed
    // and what is shown agree.
    setText(SelectionStatisticsText(SelectionStatistics(texts, separator), separator));
}
