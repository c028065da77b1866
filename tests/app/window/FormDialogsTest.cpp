// The real boxes and dialogs: the save dialog asks before it returns the name
// of an existing file, and a box keeps to the screen even with a long path.

#include "app/window/FormDialogs.h"
#include "app/texts/ProgramTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Plays the operator: types the name into the dialog and accepts it; answers
// the question about replacing with `Replace`; after a No, cancels the dialog.
struct TOperator {
    // The name typed into the file-name field; the cases give it without a suffix, so the dialog's
    // default suffix completes it.
    QString Name;
    QMessageBox::StandardButton Replace;
    // The text of each replace question seen, in order; the test counts them and checks that the
    // first names the file.
    QStringList Questions;
    // False until the dialog has once been given the name; a later sight of the dialog means a No
    // sent it back, so it is cancelled.
    bool Typed = false;

    // Called by a timer every 20 ms while the dialog's own event loop runs; it looks only at the
    // topmost modal widget, so a question box on top of the dialog is answered before the dialog
    // itself.
    void Act()
    {
        QWidget *top = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(top)) {
            Questions << box->text();
            box->button(Replace)->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(top)) {
            // std::exchange sets the flag and returns its old value, so only the first visit types
            // and accepts.
            if (!std::exchange(Typed, true)) {
                // The search uses the object name of the field in Qt's own non-native dialog; the
                // assertion fails the test if no such field is found, and it returns only from
                // Act.
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                edit->setText(Name);
                // A queued call makes accept run after Act returns, inside the dialog's loop
                // rather than in the middle of this timer slot.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            }
        }
    }
};

TEST(QtFormDialogs, SaveAsksBeforeReplacingAnExistingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile existing(dir.filePath("day.txt"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    const std::unique_ptr<IFormDialogs> dialogs = CreateQtFormDialogs();
    // The default suffix "txt" makes the typed "day" stand for day.txt, which already exists, and
    // "new" stand for new.txt, which does not.
    const IFormDialogs::TFileDialogSetup setup{dir.filePath("start.txt"), "text files (.txt) (*.txt)", "txt"};

    const struct {
        QString Typed;
        QMessageBox::StandardButton Answer;
        QString Returned;
        int Questions;
    } cases[] = {
        {"day", QMessageBox::No, {}, 1},
        {"day", QMessageBox::Yes, dir.filePath("day.txt"), 1},
        {"new", QMessageBox::No, dir.filePath("new.txt"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString() + (c.Answer == QMessageBox::Yes ? " Yes" : " No"));
        // A fresh operator for each case, so Typed starts false and no questions carry over.
        TOperator person{c.Typed, c.Answer, {}};
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { person.Act(); });
        // GetSaveFileName blocks in a modal loop, and the timer still fires inside it; the timer
        // is destroyed at the end of each pass, which stops it.
        timer.start(20);
        EXPECT_EQ(dialogs->GetSaveFileName(nullptr, setup), c.Returned);
        // ASSERT rather than EXPECT, so that indexing the first question below only happens when
        // the count matched.
        ASSERT_EQ(person.Questions.size(), c.Questions);
        if (c.Questions) {
            EXPECT_TRUE(person.Questions[0].contains("day.txt")) << person.Questions[0].toStdString();
        }
    }
}

TEST(QtFormDialogs, LongRunsWithoutBlanksGetPlacesToBreak)
{
    // A zero-width space, which marks a place to break without showing anything.
    const QString z(QChar(0x200B));
    // One character outside the basic plane, so it takes two UTF-16 units.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const struct {
        const char *Case;
        QString Text, Broken;
    } cases[] = {
        {"short words stay whole", "Файл a/b.txt не читается", "Файл a/b.txt не читается"},
        {"a long path breaks after each separator", "/usr/local/share/x.txt",
         "/" + z + "usr/" + z + "local/" + z + "share/" + z + "x.txt"},
        {"Windows separators too", "C:\\Data\\day.txt", "C:\\" + z + "Data\\" + z + "day.txt"},
        {"a long name breaks every 8 characters", "abcdefghijklmnopq", "abcdefgh" + z + "ijklmnop" + z + "q"},
        {"a long piece of a path too", "«/abcdefghij»", "«/" + z + "abcdefgh" + z + "ij»"},
        {"never inside a surrogate pair", smile.repeated(9), smile.repeated(8) + z + smile},
        {"line ends and blanks end a run", "abcdefgh\nabcdefgh ab", "abcdefgh\nabcdefgh ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // With a limit of 8, "abcdefghijklmnopq" (17 letters) gets places after the 8th and 16th
        // letters. Nine smiles break after eight smiles, not after eight UTF-16 units, so the
        // count is by characters.
        const QString broken = WithLineBreakPlaces(c.Text, 8);
        EXPECT_EQ(broken, c.Broken);
        // Removing every zero-width space must give back the input, so the call may only insert.
        EXPECT_EQ(QString(broken).remove(z), c.Text) << "nothing but the places is added";
    }
}

// A box about a journal with a name of 255 bytes in a deep folder: the path
// has no blank to break at, yet the box stays within the screen. A picture of
// it goes to $NIVARA_SCREENSHOTS when that names a folder.
TEST(QtFormDialogs, ABoxWithALongPathKeepsToTheScreen)
{
    // Each Ж is two bytes in UTF-8: 125 × 2 + "5.txt" = 255 bytes of file name.
    const QString path = "/home/operator/" + QString("Журналы/").repeated(6) + QString("Ж").repeated(125) + "5.txt";
    const QString text = QStringLiteral("Не удалось прочитать журнал \"%1\": нет прав доступа").arg(path);
    const std::unique_ptr<IFormDialogs> dialogs = CreateQtFormDialogs();
    QRect box, screen;
    QTimer timer;
    // The timer polls until the box is actually visible, stops itself, and records the geometry
    // before clicking OK; the click is what lets ShowError return.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        timer.stop();
        box = shown->frameGeometry();
        // The available geometry leaves out the parts of the screen that panels take.
        screen = shown->screen()->availableGeometry();
        if (const QString folder = qEnvironmentVariable("NIVARA_SCREENSHOTS"); !folder.isEmpty())
            shown->grab().save(QDir(folder).filePath("nivara-long-path-box.png"));
        shown->button(QMessageBox::Ok)->click();
    });
    timer.start(20);
    dialogs->ShowError(nullptr, text, "Nivara");
    // The box rectangle stays invalid if the lambda never saw the box.
    ASSERT_TRUE(box.isValid());
    EXPECT_LE(box.width(), screen.width()) << "box " << box.width() << " px on a screen of " << screen.width();
}

TEST(QtFormDialogs, ATextTooLongForABoxIsCut)
{
    const QString cut = ProgramTexts::sMessageCut();
    const QString line50 = QString(u'ж').repeated(49) + u' ';
    const struct {
        const char *Case;
        QString Text, Shown;
    } cases[] = {
        {"a short text stays as it is", "Файл норм не удалось прочитать.", "Файл норм не удалось прочитать."},
        {"five lines that fit", "1\n2\n3\n4\n5", "1\n2\n3\n4\n5"},
        {"six lines: four, and the mark of the cut", "1\n2\n3\n4\n5\n6", "1\n2\n3\n4" + cut},
        {"a long line counts as the lines it wraps into, cut at a blank", line50.repeated(10),
         line50.repeated(4).chopped(1) + cut},
        {"never between the halves of a surrogate pair", "a" + QString::fromUcs4(U"\U0001F600").repeated(200),
         "a" + QString::fromUcs4(U"\U0001F600").repeated(99) + cut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // With 5 lines of 50, the expectations keep at most 200 UTF-16 units, four lines, before
        // the mark. For example, "a" plus 99 smiles is 199 units, and a 100th smile would need
        // 201.
        EXPECT_EQ(WithinBoxSize(c.Text, 5, 50), c.Shown);
    }
}

// Boxes with texts no box can show whole: the message about a norms file of
// eighteen long lines it could not take, and thousands of lines. Each stays
// within the screen with its button on it, and is laid out at once. Pictures
// go to $NIVARA_SCREENSHOTS when that names a folder.
TEST(QtFormDialogs, ABoxWithAVeryLongTextKeepsToTheScreen)
{
    QStringList eighteen;
    for (int i = 1; i <= 18; ++i)
        eighteen << QStringLiteral("Файл норм /home/operator/Nivara/NivaraNorms.txt, строка %1 «%2»: нужен знак >= "
                                   "(не ниже) или <= (не выше). Эта строка не учтена, остальные нормы действуют.")
                        .arg(i)
                        .arg(QStringLiteral("Жир примерно три и восемь десятых процента ").repeated(4));
    QStringList thousands;
    // Twenty thousand short lines, far more than any screen can show.
    for (int i = 1; i <= 20000; ++i)
        thousands << QStringLiteral("строка %1").arg(i);
    const struct {
        const char *Case;
        QString Text;
    } cases[] = {
        {"eighteen long lines", eighteen.join(QStringLiteral("\n\n"))},
        {"twenty thousand lines", thousands.join(u'\n')},
    };
    const std::unique_ptr<IFormDialogs> dialogs = CreateQtFormDialogs();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        QRect box, button, screen;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown || !shown->isVisible())
                return;
            timer.stop();
            box = shown->frameGeometry();
            QAbstractButton *ok = shown->button(QMessageBox::Ok);
            // The button's rectangle in global coordinates, the same system as the screen geometry
            // it is tested against.
            button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            screen = shown->screen()->availableGeometry();
            if (const QString folder = qEnvironmentVariable("NIVARA_SCREENSHOTS"); !folder.isEmpty())
                shown->grab().save(QDir(folder).filePath(QStringLiteral("nivara-long-box-%1.png").arg(c.Text.size())));
            ok->click();
        });
        timer.start(20);
        dialogs->ShowError(nullptr, c.Text, "Нормы качества");
        ASSERT_TRUE(box.isValid());
        EXPECT_LE(box.height(), screen.height()) << "box " << box.height() << " px on a screen of " << screen.height();
        EXPECT_LE(box.width(), screen.width());
        // The whole button must lie on the screen, not just the box's width and height.
        EXPECT_TRUE(screen.contains(button)) << "the OK button at " << button.y() << " px";
    }
}

} // namespace
