// The journal grid: column fitting, row heights, where the operator may
// type, Enter, following new rows, and the per-cell colour event.

#include "journal/JournalGrid.h"
#include "app/texts/ProgramTexts.h"
#include "journal/GridFollow.h"
#include "journal/JournalDocument.h"
#include "journal/JournalView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Each column gets (client - 2) / 16 pixels, and columns 0 and 4 get half of that. For example,
// 290 gives 288 / 16 = 18 (half 9), 756 gives 754 / 16 = 47 (half 23), and 18 gives 1 (half 0). A
// client of 17 or less, zero or negative gives 0 for every column.
TEST(JournalGrid, FittedColumnWidths)
{
    struct Case {
        int client, w;
    };
    for (const Case c : {Case{290, 18}, Case{756, 47}, Case{18, 1}, Case{17, 0}, Case{0, 0}, Case{-5, 0}}) {
        const auto widths = TJournalGrid::FittedColumnWidths(c.client);
        for (int col = 0; col < 17; ++col)
            EXPECT_EQ(widths[size_t(col)], col == 0 || col == 4 ? c.w / 2 : c.w) << c.client << " col " << col;
    }
}

// The grid is attached to a journal holding three results. The modified flag is then cleared, so
// each test can see whether an action sets it. The window is shown and exposed, so geometry,
// editors and painting behave as on screen.
class JournalGridTest : public ::testing::Test {
protected:
    JournalDocument journal{ProgramTexts::sJournalTexts()};
    TJournalGrid grid;

    void SetUp() override
    {
        AttachJournalGrid(grid, journal);
        for (int i = 0; i < 3; ++i)
            journal.EnterResult({"01.02.2024", "10:00:00", "1", "4,50"});
        journal.SetJournalModified(false);
        grid.resize(500, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    std::array<int, 17> Widths() const
    {
        std::array<int, 17> w{};
        for (int c = 0; c < 17; ++c)
            w[size_t(c)] = grid.columnWidth(c);
        return w;
    }

    // This finds any QLineEdit child of the grid, so it is the editor only while at most one
    // exists.
    QLineEdit *Editor() const { return grid.findChild<QLineEdit *>(); }

    // Journal rows are numbered from 1 with the captions as row 0. The view has no caption row, so
    // journal row r is view row r - 1.
    void Select(int journalRow, int col)
    {
        grid.setFocus();
        grid.setCurrentIndex(journal.Model().index(journalRow - 1, col));
    }
};

TEST_F(JournalGridTest, ResizingRefitsEveryColumnAndDropsDraggedWidths)
{
    // Column 3 is dragged to 200 pixels, then the window is resized. The resize refits every
    // column from the new client width, so the dragged width does not survive.
    EXPECT_EQ(Widths(), TJournalGrid::FittedColumnWidths(grid.ClientWidth()));
    grid.horizontalHeader()->resizeSection(3, 200); // the operator drags
    grid.resize(700, 300);
    QApplication::processEvents();
    EXPECT_EQ(Widths(), TJournalGrid::FittedColumnWidths(grid.ClientWidth()));
    EXPECT_EQ(grid.columnWidth(1), (grid.ClientWidth() - 2) / 16);
}

TEST_F(JournalGridTest, RowsAreFixedAt24PixelsAndColumnsCannotMove)
{
    // Each row is a fixed 24 pixels. Rows appended later keep that height, so a new result cannot
    // change the layout.
    EXPECT_EQ(grid.rowHeight(0), 24);
    EXPECT_EQ(grid.horizontalHeader()->height(), 24);
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(grid.horizontalHeader()->sectionsMovable());
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    journal.EnterResult({"d"});
    EXPECT_EQ(grid.rowHeight(3), 24);
}

TEST_F(JournalGridTest, TypingInTheLabelColumnEditsAndMarksTheJournal)
{
    // The label cell of journal row 2 is current. The grid reports Editing() already before any
    // key, so the first key typed opens the editor.
    Select(2, 1);
    EXPECT_TRUE(grid.Editing());
    QTest::keyClicks(QApplication::focusWidget(), "X");
    ASSERT_NE(Editor(), nullptr);
    // The journal is marked modified as soon as the editor opens, not only when its text is
    // committed.
    EXPECT_TRUE(journal.JournalModified());
    QTest::keyClicks(Editor(), "yz");
    QTest::keyClick(Editor(), Qt::Key_Return);
    QApplication::processEvents(); // the editor commits through a queued call
    EXPECT_EQ(journal.Model().Cell(1, 2), "Xyz");
}

TEST_F(JournalGridTest, OpeningTheEditorWithoutChangeStillMarksTheJournal)
{
    // The cell is set straight in the model. Cell(1, 1) is column 1 of journal row 1.
    journal.Model().SetCell(1, 1, "label");
    Select(1, 1);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "label");
    // Escape drops the edit and keeps the label, yet the opened editor has already marked the
    // journal.
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_TRUE(journal.JournalModified());
    EXPECT_EQ(journal.Model().Cell(1, 1), "label");
}

// A command started from a toolbar button (which takes no focus) finds the
// label still being typed in the journal, and the operator goes on typing.
TEST_F(JournalGridTest, CommitEditorPutsTheTypedLabelIntoTheJournalAndLeavesTheEditorOpen)
{
    // Cell(1, 2) is the label of journal row 2. Typed text reaches the model only when it is
    // committed.
    grid.CommitEditor(); // no editor: nothing happens
    EXPECT_EQ(journal.Model().Cell(1, 2), "");
    Select(2, 1);
    QTest::keyClicks(QApplication::focusWidget(), "F"); // opens the editor
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClicks(Editor(), "arm");
    EXPECT_EQ(journal.Model().Cell(1, 2), "");
    grid.CommitEditor();
    EXPECT_EQ(journal.Model().Cell(1, 2), "Farm");
    // Committing the label leaves the editor open, so later keys extend the same text.
    EXPECT_TRUE(grid.IsEditing());
    QTest::keyClicks(Editor(), " 7");
    grid.CommitEditor();
    EXPECT_EQ(journal.Model().Cell(1, 2), "Farm 7");
}

TEST_F(JournalGridTest, TypingOutsideTheLabelColumnChangesNothing)
{
    // Columns 2, 5 and 16 take no editor, neither from typing nor from F2, and a typed "1" does
    // not move the current cell to a matching cell.
    for (int col : {2, 5, 16}) {
        Select(2, col);
        EXPECT_FALSE(grid.Editing());
        QTest::keyClicks(&grid, "1");
        QTest::keyClick(&grid, Qt::Key_F2);
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_EQ(grid.currentIndex(), journal.Model().index(1, col)); // no jump to a matching cell
    }
    EXPECT_FALSE(journal.JournalModified());
    // The date of the second result is still intact.
    EXPECT_EQ(journal.Model().Cell(2, 2), "01.02.2024");
}

TEST_F(JournalGridTest, CellColourEventDecidesTheFillOfEachCell)
{
    std::set<std::pair<int, int>> fixedCells;
    // The handler receives the grid, the cell in journal coordinates (captions at row 0, numbers
    // in column 0), a draw state and the brush it may change. Journal row 2, column 3 is the view
    // cell (1, 3).
    grid.OnGetCellColor = [&](TJournalGrid *sender, int row, int col, TGridDrawState state, QBrush &brush,
                              TCellFont &) {
        EXPECT_EQ(sender, &grid);
        if (state & TGridDrawStateFlag::gdFixed)
            fixedCells.insert({row, col});
        if (row == 2 && col == 3)
            brush = QBrush(Qt::red);
    };
    grid.setCurrentIndex(journal.Model().index(0, 8)); // the red cell is neither current nor selected
    const QImage image = grid.grab().toImage();

    const QModelIndex red = journal.Model().index(1, 3);
    // The pixel is sampled 2 pixels inside the cell's bottom-right corner, away from the grid
    // line. The viewport's offset maps viewport coordinates to coordinates in the grabbed image.
    const QPoint inCell = grid.visualRect(red).bottomRight() - QPoint(2, 2) + grid.viewport()->pos();
    EXPECT_EQ(image.pixelColor(inCell), QColor(Qt::red));
    const QPoint other =
        grid.visualRect(journal.Model().index(2, 3)).bottomRight() - QPoint(2, 2) + grid.viewport()->pos();
    EXPECT_NE(image.pixelColor(other), QColor(Qt::red));
    // The caption row and the number column are drawn as fixed cells.
    EXPECT_TRUE(fixedCells.count({0, 3}));
    EXPECT_TRUE(fixedCells.count({2, 0}));
    EXPECT_FALSE(fixedCells.count({2, 3}));
}

TEST_F(JournalGridTest, NumberColumnShowsTheLargestRowNumberInFull)
{
    const QFontMetrics metrics(grid.font());
    const auto shows = [&](const QString &number) {
        // 2 pixels of inset before the text, 1 for the grid line after it.
        return grid.columnWidth(0) - 3 >= metrics.horizontalAdvance(number);
    };
    // Results are added until 1001 rows exist. The entry row then carries number 1000, the widest
    // number shown.
    while (journal.Model().RowCount() <= 1000)
        journal.EnterResult({"01.02.2024"});
    EXPECT_TRUE(shows("1000")) << grid.columnWidth(0);
    grid.resize(700, 300); // refitting keeps it
    QApplication::processEvents();
    EXPECT_TRUE(shows("1000")) << grid.columnWidth(0);
}

TEST_F(JournalGridTest, EnterCommitsTheLabelAndMovesToTheNextRowsLabel)
{
    // The current cell is given as a journal row, the view row plus 1, and a column.
    const auto current = [&] { return std::pair(grid.currentIndex().row() + 1, grid.currentIndex().column()); };
    // The editor that is open now; closed ones linger until deleted.
    const auto editor = [] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); };
    Select(1, 1);
    QTest::keyClicks(QApplication::focusWidget(), "A");
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(journal.Model().Cell(1, 1), "A");
    EXPECT_EQ(current(), std::pair(2, 1));
    EXPECT_FALSE(grid.IsEditing()) << "selected, the next key typed opens the editor";

    QTest::keyClicks(&grid, "B");
    ASSERT_TRUE(grid.IsEditing());
    // Keypad Enter acts like Return: it commits "B" into journal row 2 and moves to row 3.
    QTest::keyClick(editor(), Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::processEvents();
    EXPECT_EQ(journal.Model().Cell(1, 2), "B");
    EXPECT_EQ(current(), std::pair(3, 1));

    // Without an editor Enter moves down too; the entry row is the last.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(current(), std::pair(4, 1));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(current(), std::pair(4, 1));
    EXPECT_EQ(journal.Model().Cell(1, 3), "");

    // Esc drops the text and stays; moving away by click commits and goes
    // where the operator went.
    Select(2, 1);
    // The typed "C" opens the editor on journal row 2, which already holds "B".
    QTest::keyClicks(&grid, "C");
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(journal.Model().Cell(1, 2), "B");
    EXPECT_EQ(current(), std::pair(2, 1));
    QTest::keyClicks(&grid, "D");
    // Making another cell current commits "D" into row 2 before moving to row 1.
    Select(1, 1);
    EXPECT_EQ(journal.Model().Cell(1, 2), "D");
    EXPECT_EQ(current(), std::pair(1, 1));
}

// The view follows a new row only when no editor is open and the scroll position is at its
// maximum. 0/0 counts as at the end, since then nothing is scrolled.
TEST(GridFollow, AnAppendedRowIsFollowedOnlyFromTheEndAndWithoutAnEditor)
{
    struct Case {
        bool editorOpen;
        int position, maximum;
        bool follows;
    };
    for (const Case c : {Case{false, 0, 0, true}, Case{false, 40, 40, true}, Case{false, 39, 40, false},
                         Case{false, 0, 40, false}, Case{true, 40, 40, false}, Case{true, 0, 0, false}})
        EXPECT_EQ(FollowsAppendedRow({c.editorOpen, c.position, c.maximum}), c.follows)
            << c.editorOpen << " " << c.position << "/" << c.maximum;
}

TEST_F(JournalGridTest, ResultsAreFollowedAtTheEndAndLeaveOlderRowsAndTheEditorAlone)
{
    FollowAppendedRows(grid);
    // At 24 pixels a row, 40 rows outgrow the 300-pixel window, so the scroll bar has a range to
    // test.
    while (journal.Model().RowCount() < 40)
        journal.EnterResult({"01.02.2024"});
    QScrollBar *bar = grid.verticalScrollBar();
    const auto entryRowInView = [&] {
        // EntryRow() is a journal row number, so the entry row's view index is EntryRow() - 1.
        const QRect cell = grid.visualRect(journal.Model().index(journal.Model().EntryRow() - 1, 1));
        return grid.viewport()->rect().contains(cell);
    };

    // Looking at the end: the new row comes into view.
    grid.scrollToBottom();
    journal.EnterResult({"01.02.2024"});
    QApplication::processEvents();
    EXPECT_TRUE(entryRowInView());
    EXPECT_EQ(bar->value(), bar->maximum());

    // Reading older rows: the view stays.
    grid.scrollToTop();
    journal.EnterResult({"01.02.2024"});
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);

    // Typing a label in an older row while at the end: view and editor stay.
    grid.scrollToBottom();
    // The label cell three rows above the entry row is edited while the view is at the end. The
    // appended row must not scroll the view, close the editor or move the current cell.
    const int row = journal.Model().EntryRow() - 3;
    Select(row, 1);
    QTest::keyClicks(&grid, "x");
    ASSERT_TRUE(grid.IsEditing());
    QLineEdit *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    const int before = bar->value();
    journal.EnterResult({"01.02.2024"});
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), before);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(editor->text(), "x");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(grid.currentIndex(), journal.Model().index(row - 1, 1));
}

} // namespace
