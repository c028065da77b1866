/*
 * Tests for turning a supplier list file into labels and for building and searching the label
 * offer. ReadSupplierList takes raw bytes in several encodings and line endings and returns
 * trimmed, non-empty labels. ReadSupplierFile does the same for a path and adds a Problem text
 * when the file is not text or is too large, but stays silent when it is missing or unreadable.
 * LabelCandidates merges journal labels with suppliers, and TLabelCandidates keeps that offer and
 * answers Matching for each typed text.
 */
#include "app/results/LabelCandidates.h"
#include "app/texts/ProgramTexts.h"
#include "storage/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds the file Notepad saves as "Unicode": the FF FE mark, then two bytes for each UTF-16 code
// unit of the text.
QByteArray Utf16Le(const QString &Text)
{
    return "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
}

// One row of the table: a description printed on failure, the file's bytes, and the labels
// expected from them.
struct TSupplierFileCase {
    const char *What;
    QByteArray Bytes;
    QStringList Labels;
};

TEST(SupplierList, ReadsWhatAnyEditorWrites)
{
    const QStringList two{QStringLiteral("ООО Заря"), QStringLiteral("Иванов И. И.")};
    const TSupplierFileCase cases[] = {
        {"UTF-8 with its mark, CRLF", "\xEF\xBB\xBF" + QStringLiteral("ООО Заря\r\nИванов И. И.\r\n").toUtf8(), two},
        {"UTF-8 without a mark, LF, no last line end", QStringLiteral("ООО Заря\nИванов И. И.").toUtf8(), two},
        {"Windows-1251", Cp1251::Encode(u"ООО Заря\r\nИванов И. И.\r\n"), two},
        {"blanks and empty lines", QStringLiteral("  ООО Заря \t\r\n\r\n   \r\nИванов И. И.\n\n").toUtf8(), two},
        {"a label the journal cannot hold is left out", QStringLiteral("ООО Заря\n日本\nИванов И. И.\n").toUtf8(), two},
        {"empty file", QByteArray(), {}},
        {"Latin only", QByteArray("Farm 7\r\nA-12\r\n"), {QStringLiteral("Farm 7"), QStringLiteral("A-12")}},
        {"UTF-16 with its mark, as Notepad's \"Unicode\"", Utf16Le(QStringLiteral("ООО Заря\r\nИванов И. И.\r\n")),
         two},
        {"a program's bytes are no labels",
         QByteArray("\x7F"
                    "ELF\x02\x01\x01") +
             QByteArray(2, '\0') + "\nООО Заря\n\x90\x91\n",
         {}},
    };
    for (const TSupplierFileCase &c : cases)
        EXPECT_EQ(ReadSupplierList(c.Bytes), c.Labels) << c.What;
}

// The journal is read from last to first: Сидоров, then "Проба 1 " trimmed, then ООО Заря, while
// "проба 1" and the empty cell drop out. Only Иванов is added from suppliers, because "ооо заря"
// and "СИДОРОВ" repeat journal labels when case is ignored.
TEST(LabelCandidates, JournalNewestFirstThenSuppliersEachOnce)
{
    const QStringList journal{QStringLiteral("проба 1"), QString(), QStringLiteral("ООО Заря"),
                              QStringLiteral("Проба 1 "), QStringLiteral("Сидоров")};
    const QStringList suppliers{QStringLiteral("ооо заря"), QStringLiteral("Иванов"), QStringLiteral("СИДОРОВ")};
    EXPECT_EQ(LabelCandidates(journal, suppliers), (QStringList{QStringLiteral("Сидоров"), QStringLiteral("Проба 1"),
                                                                QStringLiteral("ООО Заря"), QStringLiteral("Иванов")}));
}

TEST(SupplierList, LivesBesideTheSettings)
{
    // The list's name replaces the settings file's name and keeps its folder.
    EXPECT_EQ(SupplierListFileName(QStringLiteral("/station/Nivara.Ini")), QStringLiteral("/station/Поставщики.txt"));
}

// A file that is no list of names is said, and offers nothing; one that
// cannot be read offers nothing either, as before, without a word.
TEST(SupplierList, AFileThatIsNoListIsSaid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = SupplierListFileName(dir.filePath("Nivara.Ini"));
    const QString shown = QDir::toNativeSeparators(path);
    const auto put = [&path](const QByteArray &Bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    };
    // Nothing has been written yet, so the file is missing: no labels and no Problem.
    EXPECT_TRUE(ReadSupplierFile(path).Labels.isEmpty());
    EXPECT_TRUE(ReadSupplierFile(path).Problem.isEmpty());

    put("ООО Заря\r\nИванов\r\n");
    EXPECT_EQ(ReadSupplierFile(path).Labels, (QStringList{"ООО Заря", "Иванов"}));
    EXPECT_TRUE(ReadSupplierFile(path).Problem.isEmpty());

    put("ООО Заря\r\n" + QByteArray("PK\x03\x04\x14\0\x06\0", 8) + "\r\n");
    EXPECT_TRUE(ReadSupplierFile(path).Labels.isEmpty());
    EXPECT_EQ(ReadSupplierFile(path).Problem, ProgramTexts::sSuppliersFileNotText().arg(shown, "2"));

    // Though every byte is a line end, one byte over the limit refuses the whole file.
    put(QByteArray(kSupplierFileMaxBytes + 1, '\n'));
    EXPECT_TRUE(ReadSupplierFile(path).Labels.isEmpty());
    EXPECT_EQ(ReadSupplierFile(path).Problem,
              ProgramTexts::sSuppliersFileTooLarge().arg(shown, QString::number(kSupplierFileMaxBytes)));

    QFile::remove(path);
    // A folder under the list's name cannot be read, and like a missing file it gives nothing
    // without a Problem.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Поставщики.txt"));
    EXPECT_TRUE(ReadSupplierFile(path).Labels.isEmpty());
    EXPECT_TRUE(ReadSupplierFile(path).Problem.isEmpty());
}

// What each keystroke finds, narrowed from the keystroke before, is what a
// search of the whole offer finds: typing on, backspaces, a letter put in
// the middle, another letter case, text pasted over.
TEST(LabelCandidates, EachKeystrokeFindsWhatASearchOfAllFinds)
{
    QStringList suppliers;
    // The fixed seed gives the same 3000 names on every run.
    std::mt19937 random(7);
    const QString letters = QStringLiteral("абвгдзаряЗАРЯ 12");
    for (int i = 0; i < 3000; ++i) {
        QString name;
        for (int k = 0; k < 3 + int(random() % 10); ++k)
            name += letters[int(random() % letters.size())];
        suppliers << name;
    }
    TLabelCandidates candidates;
    candidates.SetSuppliers(suppliers);
    candidates.SetJournalLabels({QStringLiteral("заря 1"), QStringLiteral("проба")});
    const QStringList offer = candidates.Offer();
    ASSERT_EQ(offer, LabelCandidates({QStringLiteral("заря 1"), QStringLiteral("проба")}, suppliers));

    // Typing on, backspacing, changing case and replacing text checks Matching both when narrowing
    // from the last text and when starting over. The empty text matches every index.
    const QStringList typed = {"з",   "за", "зар", "заря", "зар", "за",  "з", "",  "а",  "ар", "аря", "зАря",
                               "ЗАР", "з1", "з21", "з1",   "з",   "я 1", "я", "я", "ря", "2",  "",    "заря 1"};
    for (const QString &text : typed) {
        SCOPED_TRACE(text.toStdString());
        std::vector<int> all;
        for (int i = 0; i < int(offer.size()); ++i)
            if (offer[i].contains(text, Qt::CaseInsensitive))
                all.push_back(i);
        // Matching gives indexes into Offer in ascending order, the same as the plain search
        // above.
        EXPECT_EQ(candidates.Matching(text), all);
    }
}

} // namespace
