// The operator's day in the main window: the keys of the commands and the
// menus, the statistics of the selected cells in the status bar, and the
// window's size and place remembered in the settings file.

#include "app/window/CommandKeys.h"
#include "app/window/SelectionStatusLabel.h"
#include "app/window/WindowPlacement.h"

#include "tests/app/window/FormHarness.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

namespace {

using OperatorKeys = FormTest;

// The key goes to whichever widget has the focus, so window shortcuts are resolved as they would
// be for a user's press.
void Press(QKeyCombination Key)
{
    QTest::keyClick(QApplication::focusWidget(), Key.key(), Key.keyboardModifiers());
}

TEST_F(OperatorKeys, StandardKeysAndF9RunTheirCommands)
{
    TMainWindow &form = Create();
    // Ctrl+S writes the new journal under its default name without a dialog, since it adds nothing
    // to Script->Calls.
    Press(Qt::CTRL | Qt::Key_S);
    EXPECT_TRUE(QFile::exists(Path("Новый.txt"))) << "Ctrl+S saves";
    Press(Qt::CTRL | Qt::Key_N);
    EXPECT_EQ(form.JournalFileName(), "Новый1.txt") << "Ctrl+N starts a new journal";
    Press(Qt::CTRL | Qt::Key_O);
    Press(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    // Only Open and Save As go through the scripted dialogs, in the order the keys were pressed.
    ASSERT_EQ(Script->Calls.size(), 2u);
    EXPECT_EQ(Script->Calls[0].Kind, "Open");
    EXPECT_EQ(Script->Calls[1].Kind, "Save");
    // Printing would reach the machine's printer; its key is checked only.
    EXPECT_EQ(form.actPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // The port path names a file that does not exist, so opening the port fails.
    form.Poller->SetPortName(Path("no-such-port"));
    Press(Qt::Key_F9);
    // Polling runs outside the key press; the wait ends once the error is recorded as the third
    // call and the poller has stopped.
    ASSERT_TRUE(WaitFor([&] { return Script->Calls.size() == 3 && !form.Poller->Active(); }));
    EXPECT_TRUE(Script->Calls[2].Text.startsWith("Ошибка открытия порта\n")) << "F9 starts polling";
}

TEST_F(OperatorKeys, EveryKeyIsTheOnlyOneOfItsKindInTheWindow)
{
    TMainWindow &form = Create();
    QList<QKeySequence> keys;
    // Every action in the window with a shortcut is collected, and any shortcut seen twice fails
    // with its text.
    for (QAction *action : form.findChildren<QAction *>())
        if (!action->shortcut().isEmpty()) {
            EXPECT_FALSE(keys.contains(action->shortcut())) << action->shortcut().toString().toStdString();
            keys << action->shortcut();
        }
    EXPECT_EQ(keys.size(), 6);
}

TEST_F(OperatorKeys, F10AltAndAccessKeysReachTheMenus)
{
    TMainWindow &form = Create();
    QMenuBar *bar = form.menuBar();

    // F10 makes File the bar's active menu and opens it. Then the first Escape closes the menu and
    // the second leaves the bar.
    Press(Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), form.FileMenu->menuAction());
    ASSERT_TRUE(WaitFor([&] { return form.FileMenu->isVisible(); }));
    QTest::keyClick(form.FileMenu, Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !form.FileMenu->isVisible() && bar->activeAction() == nullptr; }));

    // Alt alone highlights the bar's first menu without opening it.
    form.JournalGrid->setFocus();
    // The press carries the Alt modifier and the release does not, as a real Alt tap would.
    QTest::keyPress(form.JournalGrid, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(form.JournalGrid, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(bar->activeAction(), form.FileMenu->menuAction());
    EXPECT_FALSE(form.FileMenu->isVisible());
    QTest::keyClick(bar, Qt::Key_Escape);

    // Alt with the marked letter opens the File menu; its marked letter
    // chooses the command.
    form.JournalGrid->setFocus();
    // The Cyrillic key is sent with its lowercase text, so the match is made through the
    // access-key letter of the menu title.
    QTest::sendKeyEvent(QTest::Click, form.JournalGrid, Qt::Key(u'Ф'), QStringLiteral("ф"), Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return form.FileMenu->isVisible(); }));
    QTest::sendKeyEvent(QTest::Click, form.FileMenu, Qt::Key(u'Н'), QStringLiteral("н"), Qt::NoModifier);
    ASSERT_TRUE(WaitFor([&] { return form.JournalFileName() == "Новый1.txt"; }));
}

// Each label takes the first free letter at the start of one of its words, else any free letter.
// "Сохранить как" gets "к" because "С" is taken. "a" and "a&b" have no free letter and stay
// unchanged, and the digits get no mark.
TEST(AccessKeys, FirstFreeWordStartThenAnyFreeLetter)
{
    EXPECT_EQ(WithAccessKeys({"Новый", "Открыть", "Сохранить", "Сохранить как", "Печать"}),
              (QStringList{"&Новый", "&Открыть", "&Сохранить", "Сохранить &как", "&Печать"}));
    EXPECT_EQ(WithAccessKeys({"Файл", "О программе"}), (QStringList{"&Файл", "&О программе"}));
    EXPECT_EQ(WithAccessKeys({"ab", "a", "b", "a&b", "12"}), (QStringList{"&ab", "a", "&b", "a&b", "12"}));
}

using StatusBar = FormTest;

TEST_F(StatusBar, ShowsStatisticsOfTheSelectedNumbersOnly)
{
    TMainWindow &form = Create();
    // Four results are entered, one of them with an empty fat cell, and the grid also keeps an
    // entry row after them.
    for (const char *fat : {"3,45", "3,60", "", "3,30"})
        form.Journal().EnterResult({"15.03.2023", "12:00:00", "1", "20,00", QString::fromUtf8(fat)});
    ASSERT_TRUE(form.statusBar()->findChildren<TSelectionStatusLabel *>().contains(form.SelectionStatus));
    const JournalModel &model = form.Journal().Model();
    // Rows are passed 1-based and columns as model indexes.
    const auto select = [&](int firstRow, int firstCol, int lastRow, int lastCol) {
        form.JournalGrid->selectionModel()->select(
            QItemSelection(model.index(firstRow - 1, firstCol), model.index(lastRow - 1, lastCol)),
            QItemSelectionModel::ClearAndSelect);
    };
    select(1, 6, 5, 6); // the fat of the day, an empty cell and the entry row among them
    // Only the three numbers count: (3.45 + 3.60 + 3.30) / 3 = 3.45, shown with three decimals,
    // while minimum and maximum use two.
    EXPECT_EQ(form.SelectionStatus->text(), "Количество: 3  Среднее: 3,450  Минимум: 3,30  Максимум: 3,60");
    select(1, 2, 4, 3); // dates and times
    EXPECT_EQ(form.SelectionStatus->text(), "");
    select(2, 6, 2, 6);
    // The label follows a change in a selected cell without the selection being made again.
    form.Journal().Model().SetCell(6, 2, "3,70"); // a selected cell changes
    EXPECT_EQ(form.SelectionStatus->text(), "Количество: 1  Среднее: 3,700  Минимум: 3,70  Максимум: 3,70");
}

using GridFollows = FormTest;

TEST_F(GridFollows, ResultsComeIntoViewFromTheEndOnly)
{
    TMainWindow &form = Create();
    const auto enter = [&] { form.Journal().EnterResult({"15.03.2023", "12:00:00", "1", "20,00"}); };
    // Sixty rows make the grid tall enough to need a scroll bar.
    while (RowCount() < 60)
        enter();
    QScrollBar *bar = form.JournalGrid->verticalScrollBar();
    form.JournalGrid->scrollToBottom();
    enter();
    // Processing events lets the scroll that follows a new result take place before the bar is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
    form.JournalGrid->scrollToTop();
    enter();
    QApplication::processEvents();
    // Scrolled away from the end, a new result leaves the view where it is.
    EXPECT_EQ(bar->value(), 0);
}

using Placement = FormTest;

TEST_F(Placement, SizePlaceAndMaximisedStateComeBackFromAFileOfTheirOwn)
{
    const QString before = "; station 2\r\n[Config]\r\nCOM=COM3\r\nFileName=a.txt\r\nDeviceNumber=7\r\n"
                           "[Printer]\r\nName=x\r\n";
    // The settings file has a comment line and sections of its own, none of them for the window.
    WriteIni(before);
    Create().setGeometry(40, 50, 600, 400);
    Form->close();
    const QString placed = "[Window]\r\nLeft=40\r\nTop=50\r\nWidth=600\r\nHeight=400\r\nMaximized=0\r\n";
    EXPECT_EQ(ReadIni(), before) << "the settings file stays as it was";
    // The place is written in code page 1251 to its own file in the working directory.
    EXPECT_EQ(Cp1251::Decode(ReadFile(Path("NivaraWindow.ini"))), placed);

    TMainWindow &again = Create();
    EXPECT_EQ(again.geometry(), QRect(40, 50, 600, 400));
    // The restored window fits its columns to its own client width.
    EXPECT_EQ(again.JournalGrid->columnWidth(1), TJournalGrid::FittedColumnWidths(again.JournalGrid->ClientWidth())[1]);
    again.showMaximized();
    ASSERT_TRUE(WaitFor([&] { return again.isMaximized(); }));
    again.close();
    // Only the maximised flag changes, because the saved place stays the normal geometry.
    EXPECT_EQ(Cp1251::Decode(ReadFile(Path("NivaraWindow.ini"))),
              QString(placed).replace("Maximized=0", "Maximized=1"));

    EXPECT_TRUE(Create().isMaximized());
    // Restored maximised, the window still keeps the saved normal geometry.
    EXPECT_EQ(Form->normalGeometry(), QRect(40, 50, 600, 400));
}

// An earlier version kept the place in the settings file: it is read from
// there once, and never written there again.
TEST_F(Placement, ThePlaceAnEarlierVersionKeptInTheSettingsFileIsTakenOver)
{
    // The place is taken from the Window section of the settings file when the window's own file
    // does not exist yet. On closing, only its own file is written, and on the next start that
    // file wins.
    const QString earlier = "[Config]\r\nCOM=COM3\r\nFileName=a.txt\r\nDeviceNumber=7\r\n"
                            "[Window]\r\nLeft=60\r\nTop=70\r\nWidth=640\r\nHeight=480\r\nMaximized=0\r\n";
    WriteIni(earlier);
    EXPECT_EQ(Create().geometry(), QRect(60, 70, 640, 480));
    Form->setGeometry(80, 90, 700, 500);
    Form->close();
    EXPECT_EQ(ReadIni(), earlier);
    EXPECT_EQ(Create().geometry(), QRect(80, 90, 700, 500)) << "the file of its own wins";
}

TEST(WindowPlacement, ARememberedPlaceOffEveryScreenComesBackCentred)
{
    // The first screen is 1280x1024; the second starts at x = 1280 and is 1920x1080.
    const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    struct Case {
        QRect remembered;
        QRect placed;
    };
    // A rectangle that is off every screen or has its top above them is centred on the first
    // screen: (1280 - 800) / 2 = 240 and (1024 - 600) / 2 = 212. One larger than that screen is
    // cut to fill it.
    const Case cases[] = {
        {QRect(100, 80, 800, 600), QRect(100, 80, 800, 600)},
        {QRect(2000, 100, 800, 600), QRect(2000, 100, 800, 600)}, // on the second screen
        {QRect(3500, 100, 800, 600), QRect(240, 212, 800, 600)},  // that screen is gone
        {QRect(100, -500, 800, 600), QRect(240, 212, 800, 600)},  // title bar above the screens
        {QRect(5000, 0, 3000, 2000), QRect(0, 0, 1280, 1024)},    // larger than that screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlaceOnScreens(c.remembered, screens), c.placed) << c.remembered.x() << "," << c.remembered.y();
    // Without any screen there is no place to give, so nothing is returned.
    EXPECT_EQ(PlaceOnScreens(QRect(0, 0, 800, 600), {}), std::nullopt);
}

} // namespace
