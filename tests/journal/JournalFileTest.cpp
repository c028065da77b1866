// The journal text file: the exact bytes, every odd input, and saving that
// never destroys the previous file.

#include "journal/JournalFile.h"
#include "storage/Cp1251.h"
#include "tests/journal/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <random>
#include <vector>

namespace {

using Row = std::vector<std::string>; // fields 1..16 as bytes, trailing empties left out

// Turns a row into its fields 1..FieldCount as byte strings, then drops the trailing empty ones.
// For example, an empty entry row becomes Row{}, and "a\tb" becomes {"a", "b"}, whatever the field
// count.
Row RowOf(const JournalRows &rows, qsizetype i)
{
    Row row;
    for (int f = 1; f <= JournalRows::FieldCount; ++f)
        row.push_back(rows.Field(i, f).toByteArray().toStdString());
    while (!row.empty() && row.back().empty())
        row.pop_back();
    return row;
}

// Gives every row, the entry row included, in file order.
std::vector<Row> RowsOf(const JournalRows &rows)
{
    std::vector<Row> all;
    for (qsizetype i = 0; i < rows.Count(); ++i)
        all.push_back(RowOf(rows, i));
    return all;
}

// Builds one file line exactly as the journal writes it. The first field is followed by 15
// tab-separated fields, empty where none is given, and the line ends with CR LF. For example,
// Line({}) is 15 tabs plus CR LF (17 bytes), and any fields past the 16th are ignored.
QByteArray Line(const std::vector<QByteArray> &fields)
{
    QByteArray line = fields.empty() ? QByteArray() : fields[0];
    for (size_t i = 1; i < 16; ++i)
        line += '\t' + (i < fields.size() ? fields[i] : QByteArray());
    return line + "\r\n";
}

struct ParseCase {
    const char *name;
    QByteArray bytes;
    std::vector<Row> rows; // including the entry row
};

// The last row must hold no result. A last line with only a label becomes the entry row itself. A
// last line with any field after the label gets an empty entry row appended. A CR is dropped
// wherever it is not followed by LF: "a\rb\r\r\nc\r" gives "ab", then "c".
TEST(JournalFileRead, LinesBecomeRowsWithTheLastAsEntryRow)
{
    const std::string tabs15(15, '\t');
    const std::vector<ParseCase> cases = {
        {"empty file", "", {Row{}}},
        {"one empty entry line", QByteArray::fromStdString(tabs15 + "\r\n"), {Row{}}},
        {"label only on last line", "a\tb\r\nlabel\r\n", {Row{"a", "b"}, Row{"label"}}},
        {"LF line ends", "a\tb\nc\n", {Row{"a", "b"}, Row{"c"}}},
        {"no line end at the end", "a\r\nb", {Row{"a"}, Row{"b"}}},
        {"lone CR dropped", "a\rb\r\r\nc\r", {Row{"ab"}, Row{"c"}}},
        {"only CRs", "\r\r\r", {Row{}}},
        {"empty lines are rows", "\n\n\r\n", {Row{}, Row{}, Row{}}},
        {"three fields", "p\t01.02.2024\t10:11:12\r\n", {Row{"p", "01.02.2024", "10:11:12"}, Row{}}},
        {"fields after the 16th join field 16",
         "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\tx\ty\t\tz\n",
         {Row{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "xyz"}, Row{}}},
        // A last line with a result would be overwritten by the next one.
        {"last line with a result gets an entry row", "\t01.02.2024\t10:00\n", {Row{"", "01.02.2024", "10:00"}, Row{}}},
        {"a value alone counts as a result",
         QByteArray::fromStdString(std::string(15, '\t') + "7"),
         {Row{"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "7"}, Row{}}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const JournalRows rows = ParseJournal(QByteArray(c.bytes));
        EXPECT_EQ(RowsOf(rows), c.rows);
    }
}

// Every row is written as 16 fields, so even the empty entry row takes 15 tabs.
TEST(JournalFileWrite, WritesSixteenFieldsAndCrLfPerRow)
{
    JournalRows rows;
    rows.AppendEmpty();
    EXPECT_EQ(Written(rows), QByteArray(15, '\t') + "\r\n"); // 17 bytes

    JournalRows labelled;
    labelled.Append({QByteArrayView("a")});
    EXPECT_EQ(Written(labelled), "a" + QByteArray(15, '\t') + "\r\n"); // 18 bytes

    JournalRows full;
    // The caption, date, time, group and value fill fields 1 to 5, and the entry row follows as
    // its own line.
    full.Append({QByteArrayView(Win1251("Проба 1")), "01.02.2024", "10:11:12", "3", "4,50"});
    full.AppendEmpty();
    EXPECT_EQ(Written(full),
              Line({Win1251("Проба 1"), "01.02.2024", "10:11:12", "3", "4,50"}) + QByteArray(15, '\t') + "\r\n");
}

TEST(JournalFileWrite, WhatTheProgramWritesReadsBackByteForByte)
{
    // Every byte that can stand in a cell, 0x98 included, in a label and in
    // a value field, with Cyrillic captions and decimal commas around them.
    QByteArray allBytes;
    // These are bytes 0x20 to 0xFF, 224 in all. Bytes below 0x20 are left out because tab, CR and
    // LF would split fields and lines.
    for (int b = 0x20; b < 0x100; ++b)
        allBytes.append(char(b));
    // The file has four lines. The last one has only a label, so it stays the entry row and no
    // extra row is added, which gives 4 rows and identical bytes.
    const QByteArray file = Line({allBytes, "01.02.2024", "10:11:12", "5", "-0,52", "", "", allBytes}) +
                            Line({Win1251("Ст.гомогенизации")}) + Line({}) + Line({Win1251("Проба")});
    const JournalRows rows = ParseJournal(QByteArray(file));
    ASSERT_EQ(rows.Count(), 4);
    EXPECT_EQ(Written(rows), file);
}

TEST(JournalFileRead, AnyBytesGiveNumberedRowsAndAStableFile)
{
    // The fixed seed makes every run parse the same 20 inputs, each up to 3999 bytes long. About
    // one byte in four is a tab, CR, LF or NUL, so fields and lines break often.
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes(int(random() % 4000), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random() % 4 == 0 ? "\t\r\n\0"[random() % 4] : random());
        const JournalRows rows = ParseJournal(QByteArray(bytes));
        // However broken the input is, parsing yields at least one row, and the last row never
        // holds a result.
        ASSERT_GE(rows.Count(), 1);
        EXPECT_FALSE(rows.HasResult(rows.Count() - 1));
        // Once written, the journal reads back to the same rows and bytes.
        const QByteArray once = Written(rows);
        const JournalRows again = ParseJournal(QByteArray(once));
        EXPECT_EQ(RowsOf(again), RowsOf(rows));
        EXPECT_EQ(Written(again), once);
    }
}

TEST(JournalFileRead, TenMegabyteSingleLine)
{
    // The single line is 10 MiB long and has no LF. Its one CR, at index 5, is not followed by LF,
    // so it is dropped.
    QByteArray line(10 * 1024 * 1024, 'x');
    line[5] = '\r';
    const JournalRows rows = ParseJournal(QByteArray(line));
    // The whole line is a label with no result, so it stays the only row and serves as the entry
    // row. Written back it grows by 15 tabs and CR LF: size - 1 + 17 bytes.
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Field(0, 1).size(), line.size() - 1);
    EXPECT_EQ(Written(rows).size(), line.size() - 1 + 15 + 2);
}

TEST(JournalFileRead, MissingFileIsTheEmptyJournal)
{
    QTemporaryDir dir;
    // A missing file reads as the empty journal, a single empty entry row, and throws nothing.
    const JournalRows rows = ReadJournalFile(dir.filePath("absent.txt"));
    EXPECT_EQ(RowsOf(rows), std::vector<Row>{Row{}});
}

TEST(JournalFileRead, UnreadableFilesThrow)
{
    QTemporaryDir dir;
    // Tests run as root, where permissions do not stop reading: a folder
    // in place of the file fails the same way an unreadable file does.
    // (Each platform's own unreadable files: JournalFile<platform>Test.cpp.)
    ASSERT_TRUE(QDir(dir.path()).mkdir("journal.txt"));
    EXPECT_THROW(ReadJournalFile(dir.filePath("journal.txt")), EJournalFile);
}

// A device that fails after handing out some bytes, like a disk read error.
class FailingDevice : public QIODevice {
public:
    // The device opens itself read-only. It reports a size of 1 MiB but hands out only the given
    // bytes, so a reader still expects more data and makes the second read, which fails.
    explicit FailingDevice(QByteArray first) : FFirst(std::move(first)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return 1 << 20; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // Every read after the first fails with -1 and an error string, as a disk read error
        // would.
        if (FGiven) {
            setErrorString("I/O error 5");
            return -1;
        }
        FGiven = true;
        const qint64 n = std::min<qint64>(max, FFirst.size());
        memcpy(data, FFirst.constData(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FFirst;
    bool FGiven = false;
};

// The thrown error must carry the device's own error text, so the operator sees the system's
// reason.
TEST(JournalFileRead, ReadErrorMidwayThrowsWithTheSystemText)
{
    FailingDevice device("a\tb\r\nc\r\n");
    try {
        ReadJournal(device);
        FAIL() << "no error";
    } catch (const EJournalFile &e) {
        EXPECT_NE(std::string(e.what()).find("I/O error 5"), std::string::npos) << e.what();
    }
}

// JournalFileSave provides the folder and the rows to save.
TEST_F(JournalFileSave, WritesTheFileAndReplacesAnOldOne)
{
    const QString path = dir.filePath(QString::fromUtf8("Новый1.txt"));
    WriteBytes(path, "old\r\n");
    SaveJournalFile(rows, path);
    EXPECT_EQ(ReadBytes(path), Written(rows));
    // Hidden files are listed too, so a temporary file left behind by the save would show up here.
    // Only the journal itself may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromUtf8("Новый1.txt")});
}

TEST_F(JournalFileSave, UnwritablePlacesThrow)
{
    // The save does not create a missing folder.
    EXPECT_THROW(SaveJournalFile(rows, dir.filePath("no such folder/journal.txt")), EJournalFile);
    EXPECT_FALSE(QDir(dir.filePath("no such folder")).exists());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    // A folder in the way of the journal makes the save throw, and the folder is left as it was.
    EXPECT_THROW(SaveJournalFile(rows, dir.filePath("folder.txt")), EJournalFile);
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.txt")).isDir());
}

} // namespace
