// The label cell's list in the real window: it offers the suppliers' file
// and the journal's labels by any part of a name, changes nothing by
// itself, and takes an edited suppliers' file at the next label.

#include "app/texts/ProgramTexts.h"
#include "tests/app/window/FormHarness.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using LabelCompletion = FormTest;

QLineEdit *OpenLabelEditor(TMainWindow &Form, int Row)
{
    const QModelIndex label = Form.JournalGrid->model()->index(Row - 1, JournalModel::LabelColumn);
    // Focused, as the operator's window is: the editor takes a chosen entry
    // only while it has the focus.
    Form.activateWindow();
    if (!QTest::qWaitForWindowActive(&Form))
        return nullptr;
    Form.JournalGrid->setFocus();
    Form.JournalGrid->setCurrentIndex(label);
    Form.JournalGrid->edit(label);
    return Form.JournalGrid->viewport()->findChild<QLineEdit *>();
}

// Typed a key at a time, as a keyboard with a Russian layout sends it
// (QTest's key clicks take Latin letters only).
void Type(QWidget *Editor, const QString &Text)
{
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Editor, &release);
    }
}

// The label cell's list: the window's one completer.
QCompleter *Completer(TMainWindow &Form)
{
    return Form.findChild<QCompleter *>(QStringLiteral("LabelCompleter"));
}

QStringList Offered(QCompleter *Completer)
{
    QStringList offered;
    QAbstractItemModel *model = Completer->completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
        offered << model->index(row, 0).data().toString();
    return offered;
}

TEST_F(LabelCompletion, OffersByAnyPartAndChangesNothingByItself)
{
    WriteFile(Path("Поставщики.txt"), Cp1251::Encode(u"ООО Заря\r\nИванов И. И.\r\nКолхоз Заречный\r\n"));
    TMainWindow &form = Create();

    QLineEdit *editor = OpenLabelEditor(form, 1);
    ASSERT_NE(editor, nullptr);
    QCompleter *completer = Completer(form);
    ASSERT_NE(completer, nullptr);
    Type(editor, QStringLiteral("зар"));
    ASSERT_TRUE(WaitFor([&] { return completer->popup()->isVisible(); }));
    EXPECT_EQ(Offered(completer), (QStringList{QStringLiteral("ООО Заря"), QStringLiteral("Колхоз Заречный")}));
    // Enter on what was typed keeps what was typed.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !form.JournalGrid->IsEditing(); }));
    EXPECT_EQ(Cell(JournalModel::LabelColumn, 1), "зар");

    // Chosen with the arrow keys, the entry is taken.
    editor = OpenLabelEditor(form, 1);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    Type(editor, QStringLiteral("иван"));
    ASSERT_TRUE(WaitFor([&] { return completer->popup()->isVisible(); }));
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(editor->text(), "Иванов И. И.");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !form.JournalGrid->IsEditing(); }));
    EXPECT_EQ(Cell(JournalModel::LabelColumn, 1), "Иванов И. И.");
}

TEST_F(LabelCompletion, TheJournalsLabelsAndAFileEditedMeanwhile)
{
    TMainWindow &form = Create();
    form.Journal().Model().SetCell(JournalModel::LabelColumn, 1, QStringLiteral("Петров"));

    QLineEdit *editor = OpenLabelEditor(form, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Offered(Completer(form)), QStringList{QStringLiteral("Петров")})
        << "no suppliers' file: the journal's labels";
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !form.JournalGrid->IsEditing(); }));

    // Written while the program runs, in UTF-8 as Notepad writes it today.
    WriteFile(Path("Поставщики.txt"), "\xEF\xBB\xBF" + QStringLiteral("Сидоров\r\nпетров\r\n").toUtf8());
    editor = OpenLabelEditor(form, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Offered(Completer(form)), (QStringList{QStringLiteral("Петров"), QStringLiteral("Сидоров")}));
}

// A suppliers' file that is no list at all (a program's bytes copied over
// it) is said at the start, once, and offers nothing; the journal's labels
// are offered as ever.
TEST_F(LabelCompletion, ASuppliersFileThatIsNoTextIsSaidAndOffersNothing)
{
    WriteFile(Path("Поставщики.txt"), QByteArray("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF", 14) + "ООО Заря\r\n");
    TMainWindow &form = Create();
    ASSERT_TRUE(WaitFor([&] { return !Script->Errors().empty(); }));
    QTest::qWait(50);
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_EQ(Script->Errors()[0].Caption, "Список поставщиков");
    EXPECT_EQ(Script->Errors()[0].Text, ProgramTexts::sSuppliersFileNotText().arg(Shown(Path("Поставщики.txt")), "1"));

    form.Journal().Model().SetCell(JournalModel::LabelColumn, 1, QStringLiteral("Петров"));
    QLineEdit *editor = OpenLabelEditor(form, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Offered(Completer(form)), QStringList{QStringLiteral("Петров")});
    QTest::qWait(50);
    EXPECT_EQ(Script->Errors().size(), 1u) << "said once for the file as it is";
}

} // namespace
