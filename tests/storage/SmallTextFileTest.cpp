// Small text files kept beside the settings: read in whichever encoding an
// editor wrote them, refused when they are plainly not text or far too
// large, without reading more than the bound allows.

#include "storage/SmallTextFile.h"
#include "storage/FileError.h"
#include "tests/storage/DurableFileFixtures.h"

#include "tests/support/Utf16Bytes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TState = TSmallTextFile::TState;
using TEncoding = TSmallTextFile::TEncoding;

// Each row feeds SmallTextOf bytes already in memory and states the verdict, the encoding expected
// when the verdict is Text, the decoded text and BadLine. BadLine counts lines from 1 and is 0
// when nothing is bad: the NUL in "two" gives 2, and the escape after "c" gives 3.
TEST(SmallTextFile, TextInAnyEditorsEncodingAndWhatIsNoText)
{
    // CRLF endings and non-ASCII letters make a wrong decoding, or a dropped carriage return, show
    // up as a different Text.
    const QString text = QStringLiteral("Жир >= 2,8\r\nООО «Заря»\r\n");
    // The NUL row gives its length, 16, explicitly, because a literal read only up to its first
    // NUL would end at "two".
    const struct {
        const char *Case;
        QByteArray Bytes;
        TState State;
        TEncoding Encoding;
        QString Text;
        qsizetype BadLine;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), TState::Text, TEncoding::Utf8, text, 0},
        {"UTF-8 without one", text.toUtf8(), TState::Text, TEncoding::Utf8, text, 0},
        {"Windows-1251", "\xC6\xE8\xF0 >= 2,8\r\n", TState::Text, TEncoding::Windows1251, "Жир >= 2,8\r\n", 0},
        {"UTF-16 LE with its mark", Utf16WithMark(text, false), TState::Text, TEncoding::Utf16, text, 0},
        {"UTF-16 BE with its mark", Utf16WithMark(text, true), TState::Text, TEncoding::Utf16, text, 0},
        {"a form feed, and a Ctrl+Z at the end as old editors leave it", "a\fb\r\n\x1A", TState::Text, TEncoding::Utf8,
         "a\fb\r\n", 0},
        {"empty", "", TState::Text, TEncoding::Utf8, "", 0},
        {"a NUL byte", QByteArray("one\r\ntwo\0three\r\n", 16), TState::NotText, TEncoding::Utf8, "", 2},
        {"UTF-16 without its mark", Utf16WithMark(text, false).sliced(2), TState::NotText, TEncoding::Utf8, "", 1},
        {"control bytes of a program",
         "\x7F"
         "ELF\x02\x01\x01",
         TState::NotText, TEncoding::Utf8, "", 1},
        {"an escape on the third line", "a\nb\nc\x1B[0m\n", TState::NotText, TEncoding::Utf8, "", 3},
        {"a Ctrl+Z that is not at the end",
         "a\x1A"
         "b",
         TState::NotText, TEncoding::Utf8, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // The view is built from data() and size() so that embedded NUL bytes count as bytes of
        // the file.
        const TSmallTextFile file = SmallTextOf(QByteArrayView(c.Bytes.data(), c.Bytes.size()));
        EXPECT_EQ(file.State, c.State);
        EXPECT_EQ(file.Text, c.Text);
        EXPECT_EQ(file.BadLine, c.BadLine);
        // Encoding is compared only for Text rows; the Utf8 written in NotText rows is never
        // checked.
        if (c.State == TState::Text) {
            EXPECT_EQ(file.Encoding, c.Encoding);
        }
    }
}

// The bound is in bytes: a missing file is the Missing verdict rather than an exception, a file of
// exactly 100 bytes is read whole, and 101 bytes is TooLarge.
TEST(SmallTextFile, OnDiskAFileBeyondTheBoundIsNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("NivaraNorms.txt");
    EXPECT_EQ(ReadSmallTextFile(path, 100).State, TState::Missing);

    Put(path, QByteArray(100, 'x'));
    const TSmallTextFile atBound = ReadSmallTextFile(path, 100);
    EXPECT_EQ(atBound.State, TState::Text);
    EXPECT_EQ(atBound.Text, QString(100, u'x'));
    Put(path, QByteArray(101, 'x'));
    EXPECT_EQ(ReadSmallTextFile(path, 100).State, TState::TooLarge);
    // Content that is all text still gets TooLarge when the size is past the bound.
    Put(path, QByteArray(5 * 1024 * 1024, '\n'));
    EXPECT_EQ(ReadSmallTextFile(path, 1024).State, TState::TooLarge);

    // A folder in its place is an error of reading, not a verdict.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    // A path that is a folder throws EFileError instead of returning any State.
    EXPECT_THROW(ReadSmallTextFile(dir.filePath("folder.txt"), 100), EFileError);
}

} // namespace
