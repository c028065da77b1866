/*
 * Implements the journal grid. A delegate and a header subclass both draw through PaintCell, so
 * data cells and captions share one look, and the delegate also fills the in-place editor through
 * OnEditorCreated and OnGetEditText. Model row m is passed on as grid row m + 1 because grid row 0
 * is the caption row. Column widths are refitted whenever the widget is resized or shown, and
 * column 0 is then widened to hold the largest row number, as it is after row inserts and resets.
 * Every change of current cell passes through OnSelectCell, which can veto it; FRevertingSelection
 * and FChangingCurrent guard the re-entrant calls this causes.
 */
#include "journal/JournalGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>

namespace {

// TextInset is the gap between a cell's top-left edge and its text, and the padding on each side
// of the row number. GridLineWidth is added once to the number column's width.
constexpr int TextInset = 2;
constexpr int GridLineWidth = 1;

} // namespace

// Paints data cells through the grid and reports the editor's opening.
class TJournalGridDelegate : public QStyledItemDelegate {
public:
    explicit TJournalGridDelegate(TJournalGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Column 0 always counts as fixed. A cell counts as focused only while the grid itself has
        // focus and the cell is the current index.
        TGridDrawState state;
        if (index.column() == 0)
            state |= TGridDrawStateFlag::gdFixed;
        if (option.state & QStyle::State_Selected)
            state |= TGridDrawStateFlag::gdSelected;
        if (FGrid->currentIndex() == index && FGrid->hasFocus())
            state |= TGridDrawStateFlag::gdFocused;
        // index.row() + 1 turns the model row into a grid row, because grid row 0 is the caption
        // row.
        FGrid->PaintCell(painter, option.rect, index.row() + 1, index.column(), state,
                         index.data(Qt::DisplayRole).toString());
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The default 32767 would cut a long label when it is edited.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setMaxLength(std::numeric_limits<int>::max());
            // OnEditorCreated runs only for line-edit editors, and only after the length limit is
            // lifted.
            if (FGrid->OnEditorCreated)
                FGrid->OnEditorCreated(FGrid, index.column(), index.row() + 1, line);
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The value starts as the model's edit text, and OnGetEditText may rewrite it. An editor
        // that is not a QLineEdit gets the base behaviour, which shows the model's text and
        // ignores the rewritten value.
        QString value = index.data(Qt::EditRole).toString();
        FGrid->GetEditText(index.column(), index.row() + 1, value);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(value);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    TJournalGrid *FGrid;
};

// The caption row, painted like the other fixed cells.
class TJournalGridHeader : public QHeaderView {
public:
    explicit TJournalGridHeader(TJournalGrid *grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The caption is painted as grid row 0 with the fixed state. The right and bottom lines
        // are drawn in the palette's Mid colour inside save/restore, so the pen does not carry
        // over to the next section.
        if (!rect.isValid())
            return;
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        FGrid->PaintCell(painter, rect, 0, logicalIndex, TGridDrawStateFlag::gdFixed, text);
        painter->save();
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }

private:
    TJournalGrid *FGrid;
};

TJournalGrid::TJournalGrid(QWidget *parent) : QTableView(parent)
{
    // The header and the delegate both take the grid as their Qt parent.
    setHorizontalHeader(new TJournalGridHeader(this));
    setItemDelegate(new TJournalGridDelegate(this));

    QHeaderView *rows = verticalHeader();
    // The vertical header is hidden because model column 0 shows the row numbers. Every row is
    // fixed at RowHeight.
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(RowHeight);
    rows->setDefaultSectionSize(RowHeight);
    rows->setSectionsMovable(false);

    QHeaderView *columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionsMovable(false);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(0);
    columns->setStretchLastSection(false);
    // The caption row gets the same height as the data rows.
    columns->setFixedHeight(RowHeight);

    setShowGrid(true);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The grid starts with no edit triggers until the owner turns editing on.
    SetEditing(false);
}

void TJournalGrid::SetEditing(bool on)
{
    FEditing = on;
    setEditTriggers(on ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked)
                       : QAbstractItemView::NoEditTriggers);
}

void TJournalGrid::CommitEditor()
{
    // The in-place editor is a visible QLineEdit directly under the viewport. Emitting commitData
    // makes the view write its text through the model's setData, and the editor stays open.
    for (QLineEdit *editor : viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            emit itemDelegate()->commitData(editor);
}

int TJournalGrid::ClientWidth() const
{
    return viewport()->width();
}

std::array<int, JournalColumns::Count> TJournalGrid::FittedColumnWidths(int clientWidth)
{
    // Two half-width columns make up one whole: Count - 1 widths in all.
    const int w = std::max(0, (clientWidth - 2) / (JournalColumns::Count - 1));
    std::array<int, JournalColumns::Count> widths;
    widths.fill(w);
    widths[0] = w / 2;
    widths[4] = w / 2;
    return widths;
}

void TJournalGrid::FitColumns()
{
    const auto widths = FittedColumnWidths(ClientWidth());
    QHeaderView *columns = horizontalHeader();
    // Columns beyond the array fall back to the full width W, both for new sections and in the
    // loop. Widening runs last, so a fitted column 0 that is too narrow is overridden.
    columns->setDefaultSectionSize(widths[1]);
    for (int c = 0; c < columns->count(); ++c)
        columns->resizeSection(c, c < int(widths.size()) ? widths[size_t(c)] : widths[1]);
    WidenNumberColumn();
}

int TJournalGrid::NumberColumnWidth() const
{
    // The row count includes the entry row and is taken as at least 1, so an empty model still
    // reserves one digit. For example, 1234 rows with a widest digit of 8 pixels gives 2 + 8 × 4 +
    // 2 + 1 = 37.
    const int rows = model() ? model()->rowCount() : 0;
    const QFontMetrics metrics(font());
    // The widest digit in every place, so the width does not change with
    // each new number.
    int digit = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        digit = std::max(digit, metrics.horizontalAdvance(QChar(d)));
    return TextInset + digit * int(QString::number(std::max(rows, 1)).size()) + TextInset + GridLineWidth;
}

void TJournalGrid::WidenNumberColumn()
{
    // Without columns there is no section 0 to resize. The column is only ever grown here, never
    // narrowed.
    if (horizontalHeader()->count() == 0)
        return;
    if (const int wanted = NumberColumnWidth(); columnWidth(0) < wanted)
        horizontalHeader()->resizeSection(0, wanted);
}

void TJournalGrid::PaintCell(QPainter *painter, const QRect &rect, int row, int col, TGridDrawState state,
                             const QString &text) const
{
    const QPalette &pal = palette();
    // Defaults are Base and Text. Fixed cells use Button colours. A selected cell uses Highlight
    // only when it is not focused, so the focused cell keeps the plain fill behind its focus
    // frame. OnGetCellColor can then override both.
    QBrush brush = pal.brush(QPalette::Base);
    TCellFont font{this->font(), pal.color(QPalette::Text)};
    if (state & TGridDrawStateFlag::gdFixed) {
        brush = pal.brush(QPalette::Button);
        font.Color = pal.color(QPalette::ButtonText);
    } else if ((state & TGridDrawStateFlag::gdSelected) && !(state & TGridDrawStateFlag::gdFocused)) {
        brush = pal.brush(QPalette::Highlight);
        font.Color = pal.color(QPalette::HighlightedText);
    }
    if (OnGetCellColor)
        OnGetCellColor(const_cast<TJournalGrid *>(this), row, col, state, brush, font);

    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, brush);
    painter->setFont(font.Font);
    painter->setPen(font.Color);
    const QRect textRect = rect.adjusted(TextInset, TextInset, 0, 0);
    // Only what fits can show; a cell may hold megabytes.
    const QString shown = text.size() > textRect.width() + 1 ? text.left(std::max(0, textRect.width() + 1)) : text;
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    // The mark is skipped on fixed cells. It uses the colour as left by OnGetCellColor, so it
    // follows any change the handler makes.
    if (OnGetCellMark && !(state & TGridDrawStateFlag::gdFixed) &&
        OnGetCellMark(const_cast<TJournalGrid *>(this), row, col))
        PaintMark(painter, rect, font.Color);
    if (state & TGridDrawStateFlag::gdFocused) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame is inset 1 pixel and is given the cell's fill colour as its background.
        focus.rect = rect.adjusted(1, 1, -1, -1);
        focus.backgroundColor = brush.color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

void TJournalGrid::PaintMark(QPainter *painter, const QRect &rect, const QColor &color)
{
    // The view leaves the grid's lines outside a cell's rectangle.
    const QRect &inside = rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    constexpr int frame = 2;
    // Four bars 2 pixels thick run along the cell's edges. The triangle's corner point uses
    // right() + 1 because QRect::right() is left + width - 1. The triangle is capped at 9 pixels
    // and at the cell's size, so a 60×23 cell gets legs of 9 pixels.
    painter->drawRect(QRect(inside.left(), inside.top(), inside.width(), frame));
    painter->drawRect(QRect(inside.left(), inside.bottom() - frame + 1, inside.width(), frame));
    painter->drawRect(QRect(inside.left(), inside.top(), frame, inside.height()));
    painter->drawRect(QRect(inside.right() - frame + 1, inside.top(), frame, inside.height()));
    const int corner = std::min({9, inside.width(), inside.height()});
    const QPoint topRight(inside.right() + 1, inside.top());
    painter->drawPolygon(QPolygon({topRight, topRight - QPoint(corner, 0), topRight + QPoint(0, corner)}));
    painter->restore();
}

bool TJournalGrid::event(QEvent *e)
{
    // The base class handles the event first and its result is returned unchanged. Fitting also
    // runs on Show, so a grid sized before it first appears still gets fitted widths.
    const bool handled = QTableView::event(e);
    // The widget's own resizes, not the viewport's: a scroll bar that comes
    // and goes must not discard widths the operator dragged.
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
        FitColumns();
    return handled;
}

void TJournalGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // An invalid current index is passed on without asking OnSelectCell. On a veto, the previous
    // index is restored; that call re-enters this method, and FRevertingSelection lets it through
    // without asking again. The base call for the vetoed cell is skipped.
    if (current.isValid() && !FRevertingSelection) {
        bool canSelect = true;
        if (OnSelectCell)
            OnSelectCell(this, current.column(), current.row() + 1, canSelect);
        if (!canSelect) {
            FRevertingSelection = true;
            selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
            FRevertingSelection = false;
            return;
        }
    }
    // FChangingCurrent stays true while the base class runs, so an editor closed by this cell move
    // does not also trigger MoveDown.
    FChangingCurrent = true;
    QTableView::currentChanged(current, previous);
    FChangingCurrent = false;
}

void TJournalGrid::keyboardSearch(const QString &) {}

void TJournalGrid::keyPressEvent(QKeyEvent *e)
{
    // While the editor is open, Enter reaches the grid only on its way up
    // from the editor, which ends through closeEditor.
    const bool enter =
        e->key() == Qt::Key_Return || (e->key() == Qt::Key_Enter && e->modifiers() == Qt::KeypadModifier);
    // Only a plain Return, or keypad Enter with no other modifier, moves down. For example,
    // Shift+Return goes to QTableView unchanged.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !IsEditing()) {
        MoveDown();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void TJournalGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in the editor ends it with SubmitModelCache, after its text has
    // been committed; Tab, Esc and a lost focus end it otherwise.
    // Moving the current cell away closes the editor with that hint too; the
    // cell is chosen then.
    QTableView::closeEditor(editor, hint);
    // Moving down is skipped while the current cell is already changing, so the cell the operator
    // chose is not moved again.
    if (hint == QAbstractItemDelegate::SubmitModelCache && !FChangingCurrent)
        MoveDown();
}

void TJournalGrid::MoveDown()
{
    // The move stays in the same column. On the last row the sibling is invalid and nothing
    // happens. The move goes through currentChanged, so OnSelectCell can still veto it.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex below = current.sibling(current.row() + 1, current.column());
    if (below.isValid())
        selectionModel()->setCurrentIndex(below, QItemSelectionModel::ClearAndSelect);
}

void TJournalGrid::rowsInserted(const QModelIndex &parent, int first, int last)
{
    QTableView::rowsInserted(parent, first, last);
    // Widening follows the base call so that it sees the new row count.
    WidenNumberColumn();
}

void TJournalGrid::reset()
{
    QTableView::reset();
    // After a reset the model may hold a different number of rows, so the number column is checked
    // again.
    WidenNumberColumn();
}

void TJournalGrid::GetEditText(int col, int row, QString &value)
{
    // Without a handler, the value stays as the model's edit text.
    if (OnGetEditText)
        OnGetEditText(this, col, row, value);
}
