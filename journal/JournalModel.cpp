/*
 * Holds the journal as JournalRows of Windows-1251 bytes behind a Qt table model. Grid row r is
 * model row r - 1 and FRows row r - 1; row 0 comes from FCaptions and column 0 is computed. Cell
 * writes from SetCell and WriteEntryCells go through WriteCells, which encodes the texts and
 * reports exactly the changed span. FUndecoded is a side map keyed by journal row; Reset and
 * ReplaceRows clear it.
 */
#include "journal/JournalModel.h"

#include "storage/Cp1251.h"

namespace {

QByteArray CellBytes(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        // A TAB, CR or LF inside a cell would split a field or a line of the journal file, so each
        // becomes a space before encoding.
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return Cp1251::Encode(clean);
}

} // namespace

JournalModel::JournalModel(JournalCaptions captions, QObject *parent)
    : QAbstractTableModel(parent), FCaptions(std::move(captions))
{
    // Starting with one empty row gives RowCount() == 2, with the entry row already present.
    FRows.AppendEmpty();
}

QString JournalModel::Cell(int col, int row) const
{
    // Cell(0, 5) gives "5", and Cell(3, 5) decodes field 3 of stored row 4.
    if (col < 0 || col >= ColCount || row < 0 || row >= RowCount())
        return {};
    if (row == 0)
        return FCaptions[size_t(col)];
    if (col == 0)
        return QString::number(row);
    return Cp1251::Decode(FRows.Field(row - 1, col));
}

void JournalModel::SetCell(int col, int row, const QString &text)
{
    // Row 0 and rows past the entry row are ignored here; WriteCells checks the column range.
    if (IsJournalRow(row))
        WriteCells(row, col, {text});
}

void JournalModel::WriteEntryCells(int firstCol, const QStringList &texts, quint32 undecoded)
{
    // Before the cells change, so that whoever watches them sees the mark.
    if (undecoded != 0)
        FUndecoded[EntryRow()] = undecoded;
    else
        FUndecoded.erase(EntryRow());
    WriteCells(EntryRow(), firstCol, texts);
}

quint32 JournalModel::UndecodedColumns(int row) const
{
    const auto at = FUndecoded.find(row);
    return at == FUndecoded.end() ? 0 : at->second;
}

void JournalModel::SetUndecoded(TUndecoded undecoded)
{
    // Rows outside the journal and zero masks are dropped. Then every journal row is reported
    // changed so that views repaint their marks.
    std::erase_if(undecoded, [this](const auto &cell) { return !IsJournalRow(cell.first) || cell.second == 0; });
    FUndecoded = std::move(undecoded);
    if (RowCount() > 1)
        emit dataChanged(index(0, 0), index(RowCount() - 2, ColCount - 1));
}

void JournalModel::WriteCells(int row, int firstCol, const QStringList &texts)
{
    if (firstCol < 1)
        return;
    // For example, firstCol 14 with five texts gives min(16, 18) = 16, and the last two texts are
    // dropped. An empty list gives lastCol < firstCol and nothing is written.
    const int lastCol = std::min<int>(ColCount - 1, firstCol + int(texts.size()) - 1);
    if (lastCol < firstCol)
        return;
    // held owns the newly encoded bytes until SetFields is done. Field index col - 1 is used
    // because stored fields start at column 1.
    std::array<QByteArray, JournalRows::FieldCount> held;
    JournalRows::Fields fields = FRows.AllFields(row - 1);
    for (int col = firstCol; col <= lastCol; ++col) {
        held[size_t(col - 1)] = CellBytes(texts[col - firstCol]);
        fields[size_t(col - 1)] = held[size_t(col - 1)];
    }
    FRows.SetFields(row - 1, fields);
    emit dataChanged(index(row - 1, firstCol), index(row - 1, lastCol));
}

void JournalModel::AppendEntryRow()
{
    // The new row's model index is the current count, announced through begin/endInsertRows so
    // views add it.
    const int modelRow = int(FRows.Count());
    beginInsertRows({}, modelRow, modelRow);
    FRows.AppendEmpty();
    endInsertRows();
}

void JournalModel::Reset()
{
    beginResetModel();
    FRows.Clear();
    FRows.AppendEmpty();
    FUndecoded.clear();
    endResetModel();
}

void JournalModel::ReplaceRows(JournalRows &&rows)
{
    beginResetModel();
    FRows = std::move(rows);
    // An empty input becomes one empty entry row, which keeps at least two rows.
    if (FRows.IsEmpty())
        FRows.AppendEmpty();
    FUndecoded.clear();
    endResetModel();
}

int JournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FRows.Count());
}

int JournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant JournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Cell(index.column(), index.row() + 1);
}

bool JournalModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the label column accepts edits from a view.
    if (!index.isValid() || role != Qt::EditRole || index.column() != LabelColumn)
        return false;
    const int row = index.row() + 1;
    // The stored bytes are compared before and after the write, so retyping the same label, or one
    // differing only by a TAB that becomes a space, emits no signal. The method still returns
    // true.
    const QByteArray before = FRows.Field(row - 1, LabelColumn).toByteArray();
    const QString text = value.toString();
    SetCell(index.column(), row, text);
    if (FRows.Field(row - 1, LabelColumn) != before)
        emit LabelEdited(row, text);
    return true;
}

Qt::ItemFlags JournalModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() == 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == LabelColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ColCount ? FCaptions[size_t(section)] : QVariant();
    // Vertical sections are numbered from 1, matching the grid's row numbers.
    return QString::number(section + 1);
}
