// Journal files in the encoding an editor saved them in: told apart by
// their bytes, and taken into the journal's Windows-1251 as a whole, with
// what Windows-1251 lacks counted and nothing else lost.

#include "journal/JournalEncoding.h"
#include "journal/JournalFile.h"
#include "journal/JournalSniff.h"
#include "tests/journal/TestFiles.h"

#include "tests/support/Utf16Bytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kText = QStringLiteral("ООО «Заря» №5\t15.03.2023\t12:00:00\t1\t20,00\r\nСидоров Ёж\t\t\r\n");

TEST(JournalEncoding, EachEncodingBecomesTheSameWindows1251)
{
    const QByteArray cp1251 = Cp1251::Encode(kText);
    const struct {
        const char *Case;
        QByteArray Bytes;
        TJournalEncoding Encoding;
    } cases[] = {
        {"Windows-1251", cp1251, TJournalEncoding::Windows1251},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + kText.toUtf8(), TJournalEncoding::Utf8},
        {"UTF-8 without a mark", kText.toUtf8(), TJournalEncoding::Utf8},
        {"UTF-16 LE", Utf16WithMark(kText, false), TJournalEncoding::Utf16Le},
        {"UTF-16 BE", Utf16WithMark(kText, true), TJournalEncoding::Utf16Be},
        {"UTF-8 whose later labels an earlier save put in Windows-1251",
         "\xEF\xBB\xBF" + kText.first(20).toUtf8() + Cp1251::Encode(kText.sliced(20)), TJournalEncoding::Utf8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        ASSERT_EQ(JournalEncodingOf(c.Bytes), c.Encoding);
        TJournalRecoding recoding;
        EXPECT_EQ(ToWindows1251(QByteArray(c.Bytes), c.Encoding, &recoding), cp1251);
        EXPECT_EQ(recoding.Encoding, c.Encoding);
        EXPECT_EQ(recoding.Lacking, 0);
    }
}

TEST(JournalEncoding, WhatWindows1251LacksIsCountedAndNothingElseIsLost)
{
    const QString text = QStringLiteral("Café 日本 😀 日\tæ ß Ǆ ñ\r\n");
    const QByteArray expected = Cp1251::Encode(u"Caf? ?? ? ?\t? ? ? ?\r\n");
    for (const QByteArray &bytes : {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), Utf16WithMark(text, false)}) {
        TJournalRecoding recoding;
        EXPECT_EQ(ToWindows1251(QByteArray(bytes), JournalEncodingOf(bytes), &recoding), expected);
        EXPECT_EQ(recoding.Lacking, 9);
        EXPECT_EQ(recoding.LackingExamples, (QStringList{"é", "日", "本", QString::fromUcs4(U"😀"), "æ"}));
        EXPECT_TRUE(recoding.OtherLacking);
    }

    // Bytes that are no UTF-8 in a file taken as UTF-8 stay the characters
    // they are in Windows-1251, a sequence cut by the end of the file too.
    const QByteArray broken = "\xEF\xBB\xBF"
                              "\xD0\xB6\xE8\xF0\xC2\xA0\xD0";
    TJournalRecoding recoding;
    EXPECT_EQ(ToWindows1251(QByteArray(broken), TJournalEncoding::Utf8, &recoding), "\xE6\xE8\xF0\xA0\xD0");
    EXPECT_EQ(recoding.Lacking, 0);
}

TEST(JournalEncoding, AFileIsJudgedOnAllItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Beyond the first bytes a look takes: digits, then UTF-8 Cyrillic.
    QByteArray late;
    while (late.size() <= kJournalSniffBytes)
        late += "12\t15.03.2023\t12:00:00\t1\t20,00\r\n";
    const struct {
        const char *Case;
        QByteArray Bytes;
        TJournalLook Look;
        QByteArray Rows; // the file's rows as the journal writes them
    } cases[] = {
        {"UTF-8 whose first Russian word comes late", late + kText.toUtf8(), TJournalLook::Utf8,
         late + Cp1251::Encode(kText)},
        {"UTF-8 turning into Windows-1251 further on: byte for byte as ever", kText.toUtf8() + Cp1251::Encode(kText),
         TJournalLook::Journal, kText.toUtf8() + Cp1251::Encode(kText)},
        {"a spreadsheet in UTF-8", QStringLiteral("Проба;Жир;СОМО\r\n").toUtf8(), TJournalLook::Utf8,
         Cp1251::Encode(u"Проба;Жир;СОМО\r\n")},
        {"UTF-16 without its mark: NUL bytes, byte for byte", Utf16WithMark(kText, false).sliced(2),
         TJournalLook::NulBytes, Utf16WithMark(kText, false).sliced(2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        WriteBytes(dir.filePath("day.txt"), c.Bytes);
        const TJournalFileContents contents = ReadJournalFileContents(dir.filePath("day.txt"));
        EXPECT_TRUE(contents.Exists);
        EXPECT_EQ(contents.Look, c.Look);
        EXPECT_EQ(Written(contents.Rows), Written(ParseJournal(QByteArray(c.Rows))));
    }
    EXPECT_FALSE(ReadJournalFileContents(dir.filePath("absent.txt")).Exists);
}

} // namespace
