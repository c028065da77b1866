// The journal document: load, save, new, results, and that a failure
// leaves everything as it was.

#include "journal/JournalDocument.h"
#include "app/texts/ProgramTexts.h"
#include "tests/journal/TestFiles.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Test file and folder names are Cyrillic, so the source's UTF-8 literals are turned into QString
// here before they are compared with the journal's names and titles.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Each test gets a fresh temporary folder and a fresh journal built from the program's journal
// texts, so no file or state carries over between tests.
class JournalDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    JournalDocument journal{ProgramTexts::sJournalTexts()};

    // Every file a test touches is put inside the temporary folder, which QTemporaryDir removes
    // when the fixture is destroyed.
    QString Path(const char *name) const { return dir.filePath(U(name)); }

    // A journal of three results, modified, under a known name and title.
    void FillJournal()
    {
        // The name is set before the results are entered, so the name and title are already fixed
        // when the results mark the journal modified.
        journal.SetJournalFileName(Path("Журнал.txt"));
        journal.ShowJournalTitle(journal.JournalFileName());
        // The empty journal counts 2 rows, the caption row and the entry row. Each result fills
        // the entry row and appends a new one, so three results give 5 rows. The third value of
        // each result lands in column 4 as 1, 2 and 3.
        for (int i = 0; i < 3; ++i)
            journal.EnterResult({"01.02.2024", "10:00:00", QString::number(i + 1), "4,50"});
    }

    // Checks the exact state FillJournal left. Cell(4, 3) is column 4 of the third result, "3".
    // The last check requires that a failing call also takes back any override cursor it set.
    void ExpectUnchanged(const QString &title)
    {
        EXPECT_EQ(journal.Model().RowCount(), 5);
        EXPECT_EQ(journal.Model().Cell(4, 3), "3");
        EXPECT_EQ(journal.Title(), title);
        EXPECT_TRUE(journal.JournalModified());
        EXPECT_EQ(journal.JournalFileName(), Path("Журнал.txt"));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
};

TEST_F(JournalDocumentTest, StartsAsTheUnsavedDefaultJournal)
{
    // With no file loaded, the default name carries no folder, and the 2 rows are the caption row
    // and one empty entry row.
    EXPECT_EQ(journal.JournalFileName(), U("Новый.txt"));
    EXPECT_FALSE(journal.JournalModified());
    EXPECT_EQ(journal.Model().RowCount(), 2);
}

TEST_F(JournalDocumentTest, ResultsMarkTheJournalAndSaveLoadRoundTrips)
{
    // The spy records every title the journal announces, so the last one can be compared with
    // Title() after the save.
    QSignalSpy titles(&journal, &JournalDocument::TitleChanged);
    FillJournal();
    EXPECT_TRUE(journal.JournalModified());
    EXPECT_EQ(journal.Model().RowCount(), 5);

    journal.SaveJournal(journal.JournalFileName());
    EXPECT_FALSE(journal.JournalModified());
    EXPECT_EQ(journal.Title(), U("Регистрация измерений молока(Журнал.txt)"));
    EXPECT_EQ(titles.last()[0].toString(), journal.Title());
    const QByteArray saved = ReadBytes(journal.JournalFileName());
    // The file ends with the empty entry row: 16 empty fields joined by 15 tabs, then CR LF.
    EXPECT_TRUE(saved.endsWith(QByteArray(15, '\t') + "\r\n"));

    JournalDocument other(ProgramTexts::sJournalTexts());
    // The flag is set first so that the load visibly clears it.
    other.SetJournalModified(true);
    other.LoadJournal(journal.JournalFileName());
    EXPECT_FALSE(other.JournalModified());
    EXPECT_EQ(other.Model().RowCount(), 5);
    EXPECT_EQ(other.Model().Cell(4, 2), "2");
    EXPECT_EQ(other.Title(), journal.Title());
    EXPECT_EQ(other.JournalFileName(), U("Новый.txt")); // the caller sets the name
    other.SaveJournal(Path("copy.txt"));
    // A second journal that loaded the file writes the same bytes, so load and save round-trip
    // exactly.
    EXPECT_EQ(ReadBytes(Path("copy.txt")), saved);
}

TEST_F(JournalDocumentTest, LoadingAMissingFileStartsAnEmptyJournal)
{
    FillJournal();
    // A path that does not exist is not an error. The journal is emptied back to its 2 rows, it is
    // not modified, and the title takes the new name without the file being created.
    journal.LoadJournal(Path("Нет.txt"));
    EXPECT_EQ(journal.Model().RowCount(), 2);
    EXPECT_FALSE(journal.JournalModified());
    EXPECT_EQ(journal.Title(), U("Регистрация измерений молока(Нет.txt)"));
    EXPECT_FALSE(QFile::exists(Path("Нет.txt")));
}

TEST_F(JournalDocumentTest, FailedLoadKeepsTheJournalSoSaveCannotDestroyTheFile)
{
    FillJournal();
    const QString title = journal.Title();
    // A folder with a file's name makes the read fail. The journal must keep its three results and
    // its old name, so a later save cannot overwrite the file with an empty journal.
    ASSERT_TRUE(QDir(dir.path()).mkdir("unreadable.txt"));
    EXPECT_THROW(journal.LoadJournal(Path("unreadable.txt")), EJournalFile);
    ExpectUnchanged(title);
}

TEST_F(JournalDocumentTest, FailedSaveChangesNothing)
{
    FillJournal();
    const QString title = journal.Title();
    // The folder does not exist, so the save fails before anything is written. Title, flag, name
    // and rows stay exactly as they were.
    EXPECT_THROW(journal.SaveJournal(Path("missing folder/x.txt")), EJournalFile);
    ExpectUnchanged(title);
}

TEST_F(JournalDocumentTest, NewEmptiesTheJournalUnderTheNextFreeName)
{
    FillJournal();
    // Новый1.txt is occupied, so the next free name is Новый2.txt. The new name is looked for in
    // the same folder as the journal's current file.
    WriteBytes(Path("Новый1.txt"), "");
    journal.NewJournal();
    EXPECT_EQ(journal.Model().RowCount(), 2);
    EXPECT_EQ(journal.JournalFileName(), Path("Новый2.txt"));
    EXPECT_EQ(journal.Title(), U("Регистрация измерений молока(Новый2.txt)"));
    EXPECT_TRUE(journal.JournalModified()); // New leaves the flag alone
    EXPECT_FALSE(QFile::exists(Path("Новый2.txt")));

    journal.SaveJournal(journal.JournalFileName());
    // Saving the emptied journal writes only the empty entry row.
    EXPECT_EQ(ReadBytes(Path("Новый2.txt")), QByteArray(15, '\t') + "\r\n");
}

} // namespace
