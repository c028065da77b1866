// Names of journal files: name part, folder part, title and the name New
// picks.

#include "journal/JournalNames.h"
#include "app/texts/ProgramTexts.h"
#include "tests/journal/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into a QString, so the Cyrillic names are compared as text and not as
// bytes.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(JournalNames, NameAndFolderParts)
{
    struct Case {
        const char *path;
        const char *folder;
        const char *name;
    };
    // In every case folder + name gives back the path. A forward slash, a backslash or a drive
    // colon ends the folder part, whichever comes last. A path that ends in a separator has an
    // empty name, and an empty path gives two empty parts.
    const Case cases[] = {
        {"Новый.txt", "", "Новый.txt"},
        {"/home/op/Журнал.txt", "/home/op/", "Журнал.txt"},
        {"C:\\Данные\\Новый1.txt", "C:\\Данные\\", "Новый1.txt"},
        {"D:Новый2.txt", "D:", "Новый2.txt"},
        {"mixed\\dir/x.txt", "mixed\\dir/", "x.txt"},
        {"dir/", "dir/", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JournalFolderPart(U(c.path)), U(c.folder)) << c.path;
        EXPECT_EQ(JournalNamePart(U(c.path)), U(c.name)) << c.path;
    }
    const QString title = ProgramTexts::sJournalTexts().ProgramTitle;
    // The title is the program title with the journal's name part in brackets, so the second
    // path's folder does not show.
    EXPECT_EQ(JournalTitle(title, U("Новый.txt")), U("Регистрация измерений молока(Новый.txt)"));
    EXPECT_EQ(JournalTitle(title, U("/any/where/Новый1.txt")), U("Регистрация измерений молока(Новый1.txt)"));
}

TEST(JournalNames, NewTakesTheFirstFreeNumberInTheJournalsFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    const QString current = folder + U("Журнал.txt");
    const QString base = ProgramTexts::sJournalTexts().NewJournalBase;

    // Only number 2 is taken, so the lowest free number, 1, is given, not the one after the
    // highest.
    WriteBytes(folder + U("Новый2.txt"), "");
    EXPECT_EQ(NextNewJournalName(base, current), folder + U("Новый1.txt"));

    WriteBytes(folder + U("Новый1.txt"), "");
    // Numbers 1 and 2 are both taken now, so 3 is the first free one.
    EXPECT_EQ(NextNewJournalName(base, current), folder + U("Новый3.txt"));
    // Nothing was created: asking again gives the same name.
    EXPECT_EQ(NextNewJournalName(base, current), folder + U("Новый3.txt"));

    // Folders occupy a name too (and so do dangling links: JournalFilePosixTest.cpp).
    QDir(dir.path()).mkdir(U("Новый3.txt"));
    EXPECT_EQ(NextNewJournalName(base, current), folder + U("Новый4.txt"));
}

TEST(JournalNames, NewWithoutFolderStaysInTheCurrentDirectory)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The current journal has no folder part, so the number is looked up in the current directory
    // and the name comes back without a folder. The directory is restored before the check, so a
    // failed expectation still leaves it as it was.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    WriteBytes(U("Новый1.txt"), "");
    const QString name = NextNewJournalName(ProgramTexts::sJournalTexts().NewJournalBase, U("Новый.txt"));
    QDir::setCurrent(previous);
    EXPECT_EQ(name, U("Новый2.txt"));
}

} // namespace
