// Files that are plainly not journals: Open and the start ask before they
// read one, and no save writes over one without asking. Text in UTF-8 or
// UTF-16 is read as what it is and becomes the journal's Windows-1251 only
// as a whole.

#include "app/texts/ProgramTexts.h"
#include "tests/app/window/FormHarness.h"

namespace {

using NotJournalFiles = FormTest;

QByteArray Utf16Le(const QString &Text)
{
    return QByteArray(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
}

QByteArray Utf16Be(const QString &Text)
{
    QByteArray bytes = Utf16Le(Text);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

const QString kRow = QStringLiteral("Проба 1\t15.03.2023\t12:00:00\t1\t20,00\r\n");

struct TForeignFile {
    const char *Case;
    QString Name;
    QByteArray Bytes;
    QString Reason;
    bool ReadAsItIs = false; // UTF-8 or UTF-16, not byte for byte
};

std::vector<TForeignFile> ForeignFiles()
{
    const QString sheet = QStringLiteral("Проба;Дата;Жир;Белок\r\n1;15.03.2023;3,45;3,10\r\n");
    return {
        {"a spreadsheet saved with ';'", "sheet.txt", Cp1251::Encode(sheet),
         "столбцы в нём разделены точкой с запятой, а не табуляцией"},
        {"UTF-16 with its mark", "utf16.txt", "\xFF\xFE" + Utf16Le(kRow), "он записан в кодировке UTF-16", true},
        {"UTF-8 with its mark", "utf8bom.txt", "\xEF\xBB\xBF" + kRow.toUtf8(), "он записан в кодировке UTF-8", true},
        {"UTF-8 without a mark", "utf8.txt", kRow.toUtf8(), "он записан в кодировке UTF-8", true},
        // Not "nul.txt": on Windows that is the null device, whatever the extension.
        {"UTF-16 without a mark", "zeros.txt", Utf16Le(kRow), "в нём есть нулевые байты, каких в тексте не бывает"},
    };
}

TEST_F(NotJournalFiles, OpenAsksAndNoLeavesEverythingAsItWas)
{
    TMainWindow &form = Create();
    form.Journal().SetJournalFileName(Path("day.txt"));
    form.Journal().EnterResult({"15.03.2023", "12:00:00", "1", "20,00"});
    for (const TForeignFile &file : ForeignFiles()) {
        SCOPED_TRACE(file.Case);
        WriteFile(Path(file.Name), file.Bytes);
        Script->Calls.clear();
        Script->OpenNames = {Path(file.Name)};
        form.actOpenFile->trigger();
        ASSERT_EQ(Script->Calls.size(), 2u);
        EXPECT_EQ(Script->Calls[1].Kind, "Warning");
        EXPECT_EQ(Script->Calls[1].Caption, "Файл не похож на журнал");
        EXPECT_EQ(Script->Calls[1].Text,
                  file.ReadAsItIs ? ProgramTexts::sForeignTextOpen().arg(Shown(Path(file.Name)), file.Reason)
                                  : QStringLiteral("Файл %1 не похож на журнал: %2.\n"
                                                   "Журнал — это текст в кодировке Windows-1251 со столбцами через "
                                                   "табуляцию; этот файл откроется с искажениями.\n"
                                                   "Открыть его всё равно?")
                                        .arg(Shown(Path(file.Name)), file.Reason));
        // Not even the question about the changes is asked.
        EXPECT_EQ(form.JournalFileName(), Path("day.txt"));
        EXPECT_EQ(RowCount(), 3);
        EXPECT_EQ(Cell(2, 1), "15.03.2023");
        EXPECT_TRUE(form.JournalModified());
        EXPECT_EQ(ReadFile(Path(file.Name)), file.Bytes);
    }
}

TEST_F(NotJournalFiles, YesOpensByteForByteAndSaveAsksBeforeWritingOverIt)
{
    for (const TForeignFile &file : ForeignFiles()) {
        if (file.ReadAsItIs)
            continue;
        SCOPED_TRACE(file.Case);
        WriteFile(Path(file.Name), file.Bytes);
        TMainWindow &form = Create();
        Script->Calls.clear();
        Script->OpenNames = {Path(file.Name)};
        Script->WarningAnswers = {true};
        form.actOpenFile->trigger();
        ASSERT_EQ(Script->Calls.size(), 2u);
        EXPECT_EQ(form.JournalFileName(), Path(file.Name));
        JournalDocument plain(ProgramTexts::sJournalTexts());
        plain.LoadJournal(Path(file.Name));
        ASSERT_EQ(RowCount(), plain.Model().RowCount()) << "read exactly as a journal is";
        EXPECT_EQ(Cell(1, 1), plain.Model().Cell(1, 1));
        EXPECT_FALSE(form.JournalModified());

        // No keeps the file and the work; the operator is not told of an error.
        form.Journal().EnterResult({"16.03.2023", "09:00:00", "2", "21,00"});
        Script->Calls.clear();
        form.actSave->trigger();
        ASSERT_EQ(Script->Calls.size(), 1u);
        EXPECT_EQ(Script->Calls[0].Kind, "Warning");
        EXPECT_EQ(Script->Calls[0].Text,
                  QStringLiteral("Файл %1 не похож на журнал: %2.\n"
                                 "Если сохранить журнал в этот файл, его прежнее содержимое будет заменено "
                                 "журналом в кодировке Windows-1251.\n"
                                 "Сохранить всё равно?")
                      .arg(Shown(Path(file.Name)), file.Reason));
        EXPECT_EQ(ReadFile(Path(file.Name)), file.Bytes);
        EXPECT_TRUE(form.JournalModified());

        // Closing with Yes to the changes and No to the file keeps the window.
        Script->CloseAnswers = {TSaveAnswer::Yes};
        form.close();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(Script->Errors().empty());
        EXPECT_EQ(ReadFile(Path(file.Name)), file.Bytes);

        // Yes writes the journal. The file may still look foreign (the bytes
        // read are written back as they were), but the operator is not asked
        // at every save of what that save wrote; a file changed since is asked
        // about again.
        Script->Calls.clear();
        Script->WarningAnswers = {true};
        form.actSave->trigger();
        EXPECT_EQ(Script->Calls.size(), 1u);
        EXPECT_FALSE(form.JournalModified());
        EXPECT_TRUE(Cp1251::Decode(ReadFile(Path(file.Name))).contains("\t16.03.2023\t09:00:00\t2\t21,00\t"));
        Script->Calls.clear();
        form.actSave->trigger();
        EXPECT_TRUE(Script->Calls.empty());
        WriteFile(Path(file.Name), file.Bytes);
        form.actSave->trigger();
        ASSERT_EQ(Script->Calls.size(), 1u);
        EXPECT_EQ(Script->Calls[0].Kind, "Warning");
        EXPECT_EQ(ReadFile(Path(file.Name)), file.Bytes);
    }
}

TEST_F(NotJournalFiles, SaveAsAsksBeforeWritingOverOne)
{
    const TForeignFile file = ForeignFiles().front();
    WriteFile(Path(file.Name), file.Bytes);
    TMainWindow &form = Create();
    form.Journal().EnterResult({"15.03.2023", "12:00:00", "1", "20,00"});

    // The save dialog's own question comes first; No to this one keeps the
    // file, and the journal its name.
    Script->SaveNames = {Path(file.Name)};
    Script->ReplaceAnswers = {true};
    form.actSaveAs->trigger();
    ASSERT_EQ(Script->Calls.size(), 3u);
    EXPECT_EQ(Script->Calls[1].Kind, "Replace");
    EXPECT_EQ(Script->Calls[2].Kind, "Warning");
    EXPECT_TRUE(
        Script->Calls[2].Text.startsWith(QStringLiteral("Файл %1 не похож на журнал").arg(Shown(Path(file.Name)))));
    EXPECT_EQ(ReadFile(Path(file.Name)), file.Bytes);
    EXPECT_EQ(form.JournalFileName(), "Новый.txt");
    EXPECT_TRUE(form.JournalModified());
    EXPECT_TRUE(Script->Errors().empty());

    Script->SaveNames = {Path(file.Name)};
    Script->ReplaceAnswers = {true};
    Script->WarningAnswers = {true};
    form.actSaveAs->trigger();
    EXPECT_EQ(form.JournalFileName(), Path(file.Name));
    EXPECT_FALSE(form.JournalModified());
    EXPECT_TRUE(ReadFile(Path(file.Name)).startsWith("\t15.03.2023\t12:00:00\t1\t20,00\t"));
}

// A journal line of 16 fields, as the program writes it.
QString JournalLine(const QStringList &Fields)
{
    QStringList all = Fields;
    while (all.size() < 16)
        all << QString();
    return all.join(u'\t') + QStringLiteral("\r\n");
}

const QStringList kFirst{"Проба 1", "15.03.2023", "12:00:00", "1", "20,00"};
const QStringList kSecond{"ООО «Заря» №5", "15.03.2023", "12:05:00", "2", "21,50"};
const QStringList kThird{"Сидоров", "16.03.2023", "09:00:00", "3", "22,00"};

struct TEncodedJournal {
    const char *Case;
    QByteArray Bytes;
    QString Reason; // empty: a journal, asked nothing
};

std::vector<TEncodedJournal> EncodedJournals()
{
    const QString text = JournalLine(kFirst) + JournalLine(kSecond) + JournalLine({});
    const QString utf8 = "он записан в кодировке UTF-8";
    const QString utf16 = "он записан в кодировке UTF-16";
    return {
        {"Windows-1251", Cp1251::Encode(text), {}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), utf8},
        {"UTF-8 without a mark", text.toUtf8(), utf8},
        {"UTF-16 LE", "\xFF\xFE" + Utf16Le(text), utf16},
        {"UTF-16 BE", "\xFE\xFF" + Utf16Be(text), utf16},
        {"UTF-8 whose later labels an earlier save put in Windows-1251",
         "\xEF\xBB\xBF" + JournalLine(kFirst).toUtf8() + Cp1251::Encode(JournalLine(kSecond) + JournalLine({})), utf8},
    };
}

std::vector<TDialogCall> Warnings(const TDialogScript &Script)
{
    std::vector<TDialogCall> warnings;
    for (const TDialogCall &call : Script.Calls)
        if (call.Kind == "Warning")
            warnings.push_back(call);
    return warnings;
}

// Each encoding, through the start and through Open: the question as for any
// file that is not a journal, the letters as they are, and a file that stays
// as it was until the operator lets the journal replace it as a whole.
TEST_F(NotJournalFiles, TextInAnotherEncodingIsReadAsItIsAndSavedWhollyInWindows1251)
{
    const QString path = Path("day.txt");
    const QByteArray saved =
        Cp1251::Encode(JournalLine(kFirst) + JournalLine(kSecond) + JournalLine(kThird) + JournalLine({}));
    for (const bool atStart : {true, false}) {
        for (const TEncodedJournal &journal : EncodedJournals()) {
            SCOPED_TRACE(std::string(journal.Case) + (atStart ? ", at the start" : ", by Open"));
            Form.reset();
            Script->Calls.clear();
            WriteFile(path, journal.Bytes);
            Script->WarningAnswers = {true};
            if (atStart) {
                WriteIni("[Config]\r\nFileName=" + path + "\r\n");
                Create();
            } else {
                QFile::remove(IniPath());
                Create();
                Script->OpenNames = {path};
                Form->actOpenFile->trigger();
            }
            const std::vector<TDialogCall> asked = Warnings(*Script);
            ASSERT_EQ(asked.size(), journal.Reason.isEmpty() ? 0u : 1u);
            if (!asked.empty()) {
                EXPECT_EQ(asked[0].Text, ProgramTexts::sForeignTextOpen().arg(Shown(path), journal.Reason));
            }
            EXPECT_EQ(Form->JournalFileName(), path);
            ASSERT_EQ(RowCount(), 4);
            EXPECT_EQ(RowTexts(1, 1, 5), kFirst);
            EXPECT_EQ(RowTexts(2, 1, 5), kSecond);
            EXPECT_FALSE(Form->JournalModified());
            EXPECT_EQ(ReadFile(path), journal.Bytes) << "reading changes nothing";

            // A label typed and a result: No to the question keeps the file.
            Form->Journal().Model().SetCell(JournalModel::LabelColumn, 3, kThird[0]);
            Form->Journal().EnterResult(kThird.mid(1));
            Script->Calls.clear();
            Script->WarningAnswers = {false};
            Form->actSave->trigger();
            EXPECT_TRUE(Script->Errors().empty());
            if (!journal.Reason.isEmpty()) {
                ASSERT_EQ(Warnings(*Script).size(), 1u);
                EXPECT_EQ(Warnings(*Script)[0].Text, ProgramTexts::sForeignTextSave().arg(Shown(path), journal.Reason));
                EXPECT_EQ(ReadFile(path), journal.Bytes);
                EXPECT_TRUE(Form->JournalModified());

                // Yes: the whole journal in Windows-1251, never a mix.
                Script->WarningAnswers = {true};
                Form->actSave->trigger();
            }
            EXPECT_FALSE(Form->JournalModified());
            EXPECT_EQ(ReadFile(path), saved);
            JournalDocument again(ProgramTexts::sJournalTexts());
            again.LoadJournal(path);
            EXPECT_EQ(again.Model().Cell(1, 2), kSecond[0]);
            EXPECT_EQ(again.Model().Cell(1, 3), kThird[0]);

            // The file is a journal now: later saves ask nothing.
            Script->Calls.clear();
            Form->actSave->trigger();
            EXPECT_TRUE(Script->Calls.empty());
        }
    }
}

// No at the start keeps the file closed and untouched, as a file that cannot
// be read is: the work goes on under a new name, and the settings go on
// naming the file.
TEST_F(NotJournalFiles, NoAtTheStartKeepsTheFileClosedAndRemembered)
{
    const QByteArray bytes = "\xEF\xBB\xBF" + JournalLine(kFirst).toUtf8();
    WriteFile(Path("day.txt"), bytes);
    WriteIni("[Config]\r\nFileName=" + Path("day.txt") + "\r\n");
    TMainWindow &form = Create();
    ASSERT_EQ(Warnings(*Script).size(), 1u);
    EXPECT_EQ(Warnings(*Script)[0].Caption, "Файл не похож на журнал");
    EXPECT_TRUE(Script->Errors().empty());
    EXPECT_EQ(form.JournalFileName(), Path("Новый1.txt"));
    EXPECT_EQ(RowCount(), 2);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ReadIni().contains("FileName=" + Path("day.txt") + "\r\n")) << ReadIni().toStdString();
    EXPECT_EQ(ReadFile(Path("day.txt")), bytes);
}

// What Windows-1251 cannot hold is said with a few of its characters before
// the file is opened and again before it is written over; the journal shows
// "?" in their place, and the file keeps them until the operator agrees.
TEST_F(NotJournalFiles, CharactersWindows1251LacksAreSaidBeforeTheFileIsWrittenOver)
{
    const QString text = JournalLine({"Ферма 日本語", "15.03.2023"}) + JournalLine({"中文 é", "15.03.2023"});
    const QByteArray bytes = text.toUtf8();
    WriteFile(Path("day.txt"), bytes);
    TMainWindow &form = Create();
    Script->OpenNames = {Path("day.txt")};
    Script->WarningAnswers = {true};
    form.actOpenFile->trigger();
    const QString examples = QStringLiteral("«日», «本», «語», «中», «文», …");
    ASSERT_EQ(Warnings(*Script).size(), 1u);
    EXPECT_TRUE(Warnings(*Script)[0].Text.endsWith(u'\n' + ProgramTexts::sForeignTextLacking().arg("6", examples)))
        << Warnings(*Script)[0].Text.toStdString();
    EXPECT_EQ(Cell(1, 1), "Ферма ???");
    EXPECT_EQ(Cell(1, 2), "?? ?");

    Script->Calls.clear();
    form.actSave->trigger();
    ASSERT_EQ(Warnings(*Script).size(), 1u);
    EXPECT_TRUE(Warnings(*Script)[0].Text.endsWith(u'\n' + ProgramTexts::sForeignTextSaveLacking().arg("6", examples)));
    EXPECT_EQ(ReadFile(Path("day.txt")), bytes);

    Script->WarningAnswers = {true};
    form.actSave->trigger();
    EXPECT_EQ(ReadFile(Path("day.txt")), Cp1251::Encode(JournalLine({"Ферма ???", "15.03.2023"}) +
                                                        JournalLine({"?? ?", "15.03.2023"}) + JournalLine({})));
}

// An Open given up at the question about the changes leaves the journal as
// it was, and what it was read from: its save is still asked about as the
// UTF-8 file's.
TEST_F(NotJournalFiles, AnOpenGivenUpKeepsWhatTheJournalWasReadFrom)
{
    WriteFile(Path("day.txt"), "\xEF\xBB\xBF" + JournalLine(kFirst).toUtf8());
    WriteFile(Path("other.txt"), Cp1251::Encode(JournalLine(kSecond)));
    TMainWindow &form = Create();
    Script->OpenNames = {Path("day.txt")};
    Script->WarningAnswers = {true};
    form.actOpenFile->trigger();
    form.Journal().EnterResult(kThird.mid(1));
    Script->OpenNames = {Path("other.txt")};
    Script->CloseAnswers = {TSaveAnswer::Cancel};
    form.actOpenFile->trigger();
    ASSERT_EQ(form.JournalFileName(), Path("day.txt"));
    Script->Calls.clear();
    form.actSave->trigger();
    ASSERT_EQ(Warnings(*Script).size(), 1u);
    EXPECT_EQ(Warnings(*Script)[0].Text,
              ProgramTexts::sForeignTextSave().arg(Shown(Path("day.txt")), "он записан в кодировке UTF-8"));
}

} // namespace
