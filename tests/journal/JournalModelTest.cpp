// The journal table: row model, entry row, cell texts, and the compact row
// storage beneath it.

#include "journal/JournalModel.h"
#include "app/texts/ProgramTexts.h"
#include "journal/JournalRows.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The captions and labels are Cyrillic UTF-8 literals, so they are turned into QString before
// comparing.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(JournalModel, EmptyJournalHasCaptionsAndOneNumberedEntryRow)
{
    // RowCount() counts the caption row and rowCount() does not, so the empty journal gives 2 and
    // 1. Cell takes the column first and then the row: row 0 holds the captions and row 1 the
    // entry row, numbered "1".
    JournalModel model(ProgramTexts::sJournalTexts().Captions);
    EXPECT_EQ(model.RowCount(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 17);
    const char *captions[] = {"№ ст",    "Проба", "Дата",      "Время",        "№ гр.",           "Температура",
                              "Жир",     "СОМО",  "Плотность", "Белок",        "Доб.вода",        "ГСО",
                              "Лактоза", "Соли",  "СМО",       "Т.замерзания", "Ст.гомогенизации"};
    for (int c = 0; c < 17; ++c) {
        EXPECT_EQ(model.Cell(c, 0), U(captions[c]));
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), U(captions[c]));
        EXPECT_EQ(model.Cell(c, 1), c == 0 ? "1" : "");
    }
}

TEST(JournalModel, OnlyTheLabelColumnIsEditableAndTheNumberColumnIsFixed)
{
    JournalModel model(ProgramTexts::sJournalTexts().Captions);
    // The number column has no flags at all, so it can be neither selected nor edited. Columns 2
    // to 16 can be selected but not edited.
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::NoItemFlags);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    for (int c = 2; c < 17; ++c) {
        EXPECT_FALSE(model.flags(model.index(0, c)) & Qt::ItemIsEditable);
        EXPECT_TRUE(model.flags(model.index(0, c)) & Qt::ItemIsSelectable);
    }
    // Writes to any column but the label are refused, and the row number is left alone.
    EXPECT_FALSE(model.setData(model.index(0, 2), "x"));
    EXPECT_FALSE(model.setData(model.index(0, 0), "x"));
    EXPECT_EQ(model.Cell(0, 1), "1");
}

TEST(JournalModel, ResultFillsTheEntryRowKeepsTheLabelAndAppendsOneRow)
{
    JournalModel model(ProgramTexts::sJournalTexts().Captions);
    // View index (0, 1) is the label of journal row 1.
    ASSERT_TRUE(model.setData(model.index(0, 1), U("Ферма 7")));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // The four values fill columns 2 to 5 of the entry row, and its label stays.
    model.WriteEntryCells(2, {"01.02.2024", "10:11:12", "3", "4,50"});
    model.AppendEntryRow();

    // The appended row is a new empty entry row, numbered 2.
    EXPECT_EQ(model.RowCount(), 3);
    EXPECT_EQ(model.Cell(1, 1), U("Ферма 7"));
    EXPECT_EQ(model.Cell(2, 1), "01.02.2024");
    EXPECT_EQ(model.Cell(5, 1), "4,50");
    EXPECT_EQ(model.Cell(6, 1), "");
    for (int c = 1; c < 17; ++c)
        EXPECT_EQ(model.Cell(c, 2), "");
    EXPECT_EQ(model.Cell(0, 2), "2");
    // Only the new row is announced: no view has to look at all rows.
    ASSERT_EQ(inserted.size(), 1);
    // The signal's arguments are the parent, the first row and the last row. Only view row 1 is
    // inserted, and no reset occurs.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(reset.size(), 0);
}

TEST(JournalModel, LineBreaksAndTabsInALabelBecomeSpaces)
{
    JournalModel model(ProgramTexts::sJournalTexts().Captions);
    model.setData(model.index(0, 1), "a\tb\r\nc\nd");
    // Each tab, CR and LF becomes one space, so CR LF gives two spaces. The stored line holds the
    // same text.
    EXPECT_EQ(model.Cell(1, 1), "a b  c d");
    EXPECT_EQ(model.Rows().Line(0), "a b  c d");
    // Values are written from column 15 on, so the third value would fall past column 16 and is
    // dropped.
    model.WriteEntryCells(15, {"x\ty", "z", "beyond the last column"});
    EXPECT_EQ(model.Cell(15, 1), "x y");
    EXPECT_EQ(model.Cell(16, 1), "z");
}

TEST(JournalModel, RowsThatReenterStartEmpty)
{
    JournalModel model(ProgramTexts::sJournalTexts().Captions);
    for (int i = 0; i < 3; ++i) {
        model.setData(model.index(model.rowCount() - 1, 1), "label");
        model.WriteEntryCells(2, {"d", "t"});
        model.AppendEntryRow();
    }
    // Reset brings the journal back to the caption row and one entry row. Rows appended after that
    // must show no labels or values from before.
    model.Reset();
    EXPECT_EQ(model.RowCount(), 2);
    model.AppendEntryRow();
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c < 17; ++c)
            EXPECT_EQ(model.Cell(c, r), "") << r << "," << c;

    JournalRows none;
    // Empty row storage still gives the caption row and an entry row.
    model.ReplaceRows(std::move(none));
    EXPECT_EQ(model.RowCount(), 2);
}

TEST(JournalRows, SnapshotKeepsItsRowsWhateverHappensToTheJournal)
{
    JournalModel model(ProgramTexts::sJournalTexts().Captions);
    model.WriteEntryCells(2, {"d1"});
    model.AppendEntryRow();
    model.setData(model.index(1, 1), "before");
    // The snapshot holds both rows, the result with "d1" and the entry row labelled "before". Its
    // field numbers are 1-based, but its rows count from 0.
    JournalRows snapshot = model.SnapshotRows();

    model.setData(model.index(1, 1), "after");
    model.WriteEntryCells(2, {"d2"});
    model.AppendEntryRow();
    snapshot.Append({QByteArrayView("own row")});
    // Later edits, results and the reset do not reach the snapshot, and the row appended to the
    // snapshot does not reach the model.
    model.Reset();

    ASSERT_EQ(snapshot.Count(), 3);
    EXPECT_EQ(snapshot.Field(0, 2), "d1");
    EXPECT_EQ(snapshot.Field(1, 1), "before");
    EXPECT_EQ(snapshot.Field(2, 1), "own row");
    EXPECT_EQ(model.RowCount(), 2);
}

TEST(JournalRows, ManyEditsKeepTextAndBoundTheStorage)
{
    JournalRows rows;
    // The 1000 rows are labelled 0 to 999.
    for (int i = 0; i < 1000; ++i)
        rows.Append({QByteArray::number(i)});
    const QByteArray longLabel(10000, 'x');
    // Every 7th row, 143 in all, is rewritten 20 times with a 10000-byte label and the round
    // number. That adds up to about 28.6 MB written, against about 1.43 MB of live labels.
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 1000; i += 7)
            rows.SetFields(i, {QByteArrayView(longLabel), QByteArray::number(round)});
    for (int i = 0; i < 1000; ++i) {
        // The rewritten rows keep the last round's label and "19". Every other row keeps only its
        // number.
        EXPECT_EQ(rows.Field(i, 1), i % 7 == 0 ? longLabel : QByteArray::number(i));
        EXPECT_EQ(rows.Field(i, 2), i % 7 == 0 ? QByteArray("19") : QByteArray());
    }
    // Old versions of rewritten rows are dropped once they outweigh the rest.
    EXPECT_LE(rows.StoredBytes(), 2 * rows.LiveBytes() + 5 * 1024 * 1024);
}

} // namespace
