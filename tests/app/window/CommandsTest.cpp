// The journal commands New, Open, Save, Save As and Print of the main window.

#include "tests/app/window/FormHarness.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinterInfo>

namespace {

using Commands = FormTest;

// An empty journal on disk is a single row of 15 tabs, which makes 16 empty fields, ended by CRLF.
const QByteArray kEmptyJournalFile = QByteArray(15, '\t') + "\r\n";

// Results are entered straight into the journal, bypassing the analyzer. Each gets the same date
// and time, a number counting from 1 and the value 20,00. Entering them marks the journal
// modified.
void EnterResults(TMainWindow &form, int count)
{
    for (int i = 0; i < count; ++i)
        form.Journal().EnterResult({"15.03.2023", "12:00:00", QString::number(i + 1), "20,00"});
}

TEST_F(Commands, NewAsksOnlyAboutChangesAndKeepsTheFlag)
{
    TMainWindow &form = Create();
    // An existing Новый1.txt makes the first New take Новый2.txt. With no results entered, no
    // question is asked.
    WriteFile(Path("Новый1.txt"), {});

    form.actNew->trigger();
    EXPECT_TRUE(Script->Calls.empty());
    EXPECT_EQ(form.JournalFileName(), "Новый2.txt");
    EXPECT_EQ(form.windowTitle(), "Регистрация измерений молока(Новый2.txt)");

    EnterResults(form, 2);
    // ConfirmAnswers scripts the reply to the confirm box; false means No.
    Script->ConfirmAnswers = {false};
    form.actNew->trigger();
    ASSERT_EQ(Script->Calls.size(), 1u);
    EXPECT_EQ(Script->Calls[0].Kind, "Confirm");
    EXPECT_EQ(Script->Calls[0].Text, "Сохранить данные?");
    EXPECT_EQ(Script->Calls[0].Caption, "Confirm");
    // No empties the journal back to its two bare rows but leaves the modified flag set.
    // Новый2.txt is offered again, since it was never written.
    EXPECT_EQ(RowCount(), 2);
    EXPECT_TRUE(form.JournalModified()) << "No leaves the journal counted as modified";
    EXPECT_EQ(form.JournalFileName(), "Новый2.txt") << "never created, so the same name again";
    EXPECT_FALSE(QFile::exists(Path("Новый2.txt")));
}

TEST_F(Commands, AResultArrivingDuringNewsQuestionIsSavedByYes)
{
    TTestAnalyzer analyzer(AnalyzerConfig({20.0, 3.45, 8.5, 1028.0}));
    TMainWindow &form = Create();
    ASSERT_TRUE(PollFirstResultInto(analyzer, "day.txt"));

    // The next result is due; it arrives while the question is open.
    Script->WhileOpen = [&] {
        Clock.Advance(130);
        EXPECT_TRUE(WaitFor([&] { return RowCount() == 4; }));
    };
    Script->ConfirmAnswers = {true};
    form.actNew->trigger();
    ASSERT_TRUE(StopPolling());

    // Splitting on CRLF gives the two results, then the 15-tab entry row, then the empty piece
    // after the final CRLF. lines[1] is the result that came during the question.
    const QStringList lines = Cp1251::Decode(ReadFile(Path("day.txt"))).split("\r\n");
    ASSERT_EQ(lines.size(), 4) << "two results and the entry row, then the end";
    EXPECT_TRUE(lines[1].startsWith("\t15.03.2023\t12:02:10\t1\t20,00")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString(15, '\t'));
    // After saving, New empties the journal and takes the first free new name, Новый1.txt.
    EXPECT_EQ(RowCount(), 2);
    EXPECT_FALSE(form.JournalModified());
    EXPECT_EQ(form.JournalFileName(), Path("Новый1.txt"));
}

TEST_F(Commands, AFailedSaveEndsNewBeforeAnythingIsEmptied)
{
    TMainWindow &form = Create();
    EnterResults(form, 1);
    // A name in a folder that does not exist makes the save fail. New must stop there, keeping the
    // rows, the name and the flag.
    form.Journal().SetJournalFileName(Path("missing-folder/a.txt"));
    Script->ConfirmAnswers = {true};
    form.actNew->trigger();
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(form.JournalFileName(), Path("missing-folder/a.txt"));
    EXPECT_TRUE(form.JournalModified());
}

TEST_F(Commands, OpenAsksAboutChangesOnceAFileIsChosen)
{
    WriteFile(Path("old.txt"), Cp1251::Encode(u"а\r\nб\r\n"));
    TMainWindow &form = Create();
    form.Journal().SetJournalFileName(Path("day.txt"));
    EnterResults(form, 1);

    // Cancel in the dialog asks nothing and changes nothing.
    form.actOpenFile->trigger();
    // Open asks for the file first, starting from the current journal name, filtering on *.txt and
    // adding txt as the suffix. With no name scripted, the dialog counts as cancelled.
    ASSERT_EQ(Script->Calls.size(), 1u);
    EXPECT_EQ(Script->Calls[0].Kind, "Open");
    EXPECT_EQ(Script->Calls[0].Text, Path("day.txt"));
    EXPECT_EQ(Script->Calls[0].Caption, "text files (.txt) (*.txt)");
    EXPECT_EQ(Script->Calls[0].Suffix, "txt");
    EXPECT_EQ(RowCount(), 3);
    EXPECT_TRUE(form.JournalModified());

    // Cancel in the question keeps everything as it was.
    const QString title = form.windowTitle();
    Script->Calls.clear();
    Script->OpenNames = {Path("old.txt")};
    // CloseAnswers scripts the three-way save question. Cancel ends Open with nothing written, so
    // day.txt still does not exist.
    Script->CloseAnswers = {TSaveAnswer::Cancel};
    form.actOpenFile->trigger();
    ASSERT_EQ(Script->Calls.size(), 2u);
    EXPECT_EQ(Script->Calls[1].Kind, "AskSave");
    EXPECT_EQ(Script->Calls[1].Text, "Сохранить данные?");
    EXPECT_EQ(Script->Calls[1].Caption, "Данные были изменены");
    EXPECT_EQ(form.JournalFileName(), Path("day.txt"));
    EXPECT_EQ(form.windowTitle(), title);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_TRUE(form.JournalModified());
    EXPECT_FALSE(QFile::exists(Path("day.txt")));

    // Yes saves first, then the chosen file replaces the journal.
    Script->OpenNames = {Path("old.txt")};
    Script->CloseAnswers = {TSaveAnswer::Yes};
    form.actOpenFile->trigger();
    // Yes writes the changes to day.txt before old.txt is shown. Its two lines then fill the
    // journal, which is no longer modified.
    EXPECT_TRUE(ReadFile(Path("day.txt")).startsWith("\t15.03.2023\t12:00:00\t1\t20,00\t"));
    EXPECT_EQ(form.JournalFileName(), Path("old.txt"));
    EXPECT_EQ(form.windowTitle(), "Регистрация измерений молока(old.txt)");
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Cell(1, 2), "б");
    EXPECT_FALSE(form.JournalModified());

    // Unmodified: no question. A name typed without extension that names no
    // file: an empty journal, and no file created.
    Script->Calls.clear();
    // The typed fresh gets .txt. With no such file, the journal is emptied and takes that name,
    // but nothing is written until a save.
    Script->OpenNames = {Path("fresh")};
    form.actOpenFile->trigger();
    // Only the Open dialog is called, because an unmodified journal needs no save question.
    EXPECT_EQ(Script->Calls.size(), 1u);
    EXPECT_EQ(form.JournalFileName(), Path("fresh.txt"));
    EXPECT_EQ(RowCount(), 2);
    EXPECT_FALSE(QFile::exists(Path("fresh.txt")));

    // No replaces the changes.
    EnterResults(form, 1);
    Script->OpenNames = {Path("old.txt")};
    Script->CloseAnswers = {TSaveAnswer::No};
    form.actOpenFile->trigger();
    EXPECT_EQ(form.JournalFileName(), Path("old.txt"));
    EXPECT_EQ(Cell(1, 2), "б");
    EXPECT_FALSE(form.JournalModified());
    EXPECT_FALSE(QFile::exists(Path("fresh.txt")));
}

// The chosen file is read before the question about the changes; when
// their save goes into that very file, what is read is what it wrote.
TEST_F(Commands, OpeningTheFileTheChangesAreSavedIntoReadsThemBack)
{
    TMainWindow &form = Create();
    form.Journal().SetJournalFileName(Path("day.txt"));
    EnterResults(form, 1);
    Script->OpenNames = {Path("day.txt")};
    Script->CloseAnswers = {TSaveAnswer::Yes};
    form.actOpenFile->trigger();
    // Three rows, the one saved result plus the two bare rows, show the file was neither doubled
    // nor lost by the order of read and write.
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Cell(2, 1), "15.03.2023");
    EXPECT_FALSE(form.JournalModified());
}

TEST_F(Commands, AFailedSaveEndsOpenBeforeAnythingIsReplaced)
{
    WriteFile(Path("old.txt"), Cp1251::Encode(u"а\r\n"));
    TMainWindow &form = Create();
    EnterResults(form, 1);
    form.Journal().SetJournalFileName(Path("missing-folder/a.txt"));
    Script->OpenNames = {Path("old.txt")};
    Script->CloseAnswers = {TSaveAnswer::Yes};
    form.actOpenFile->trigger();
    // One error is shown; the rows, the first result's date, the name and the flag are untouched.
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Cell(2, 1), "15.03.2023");
    EXPECT_EQ(form.JournalFileName(), Path("missing-folder/a.txt"));
    EXPECT_TRUE(form.JournalModified());
}

// The analyzer has been acknowledged by the time a result is entered; one
// that comes while the question is open is asked about once more.
TEST_F(Commands, AResultArrivingDuringOpensQuestionIsAskedAbout)
{
    WriteFile(Path("old.txt"), Cp1251::Encode(u"а\r\n"));
    TTestAnalyzer analyzer(AnalyzerConfig({20.0, 3.45, 8.5, 1028.0}));
    TMainWindow &form = Create();
    ASSERT_TRUE(PollFirstResultInto(analyzer, "day.txt"));

    Script->OpenNames = {Path("old.txt")};
    // The first hook runs during the file dialog and only installs the second. The new result
    // therefore arrives while the save question is open. After No, the question is asked again for
    // that result, and Yes then saves both into day.txt before old.txt is loaded.
    Script->WhileOpen = [&] { // the dialog: the next result waits for the question
        Script->WhileOpen = [&] {
            Clock.Advance(130);
            EXPECT_TRUE(WaitFor([&] { return RowCount() == 4; }));
        };
    };
    Script->CloseAnswers = {TSaveAnswer::No, TSaveAnswer::Yes};
    form.actOpenFile->trigger();
    ASSERT_TRUE(StopPolling());

    // Three calls: the Open dialog, the first AskSave, and the one asked again after the late
    // result.
    ASSERT_EQ(Script->Calls.size(), 3u);
    EXPECT_EQ(Script->Calls[2].Kind, "AskSave");
    const QStringList lines = Cp1251::Decode(ReadFile(Path("day.txt"))).split("\r\n");
    ASSERT_EQ(lines.size(), 4) << "both results and the entry row, then the end";
    EXPECT_TRUE(lines[1].startsWith("\t15.03.2023\t12:02:10\t1\t20,00")) << lines[1].toStdString();
    EXPECT_EQ(form.JournalFileName(), Path("old.txt"));
}

TEST_F(Commands, AFileThatCannotBeReadKeepsJournalAndName)
{
    TMainWindow &form = Create();
    EnterResults(form, 1);
    // A folder named folder.txt passes the dialog's filter but cannot be read as a file, so a read
    // error follows.
    QDir(Dir.path()).mkdir("folder.txt");
    Script->OpenNames = {Path("folder.txt")};
    form.actOpenFile->trigger();
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_EQ(form.JournalFileName(), "Новый.txt") << "a later Save must not hit the unread file";
    EXPECT_EQ(RowCount(), 3);
}

TEST_F(Commands, SaveAndSaveAs)
{
    TMainWindow &form = Create();
    form.actSave->trigger();
    EXPECT_EQ(ReadFile(Path("Новый.txt")), kEmptyJournalFile) << "the start-up name in the current folder";

    EnterResults(form, 1);
    WriteFile(Path("other.txt"), "old contents");
    WriteFile(Path("kept.txt"), "kept contents");

    // An existing file is replaced only after Yes; No writes nothing.
    Script->SaveNames = {Path("other")};
    form.actSaveAs->trigger();
    ASSERT_EQ(Script->Calls.size(), 2u);
    EXPECT_EQ(Script->Calls[0].Kind, "Save");
    EXPECT_EQ(Script->Calls[0].Text, "Новый.txt");
    EXPECT_EQ(Script->Calls[1].Kind, "Replace");
    EXPECT_EQ(Script->Calls[1].Text, Path("other.txt"));
    EXPECT_EQ(ReadFile(Path("other.txt")), "old contents");
    EXPECT_EQ(form.JournalFileName(), "Новый.txt");
    EXPECT_TRUE(form.JournalModified());

    Script->Calls.clear();
    // The refusal for kept.txt leads on to the next scripted name, other, whose replacement is
    // accepted. kept.txt keeps its contents, while other.txt takes the journal, its name and its
    // title.
    Script->SaveNames = {Path("kept.txt"), Path("other")};
    Script->ReplaceAnswers = {false, true};
    form.actSaveAs->trigger();
    ASSERT_EQ(Script->Calls.size(), 3u);
    EXPECT_EQ(Script->Calls[1].Text, Path("kept.txt"));
    EXPECT_EQ(Script->Calls[2].Text, Path("other.txt"));
    EXPECT_EQ(ReadFile(Path("kept.txt")), "kept contents");
    EXPECT_EQ(form.JournalFileName(), Path("other.txt"));
    EXPECT_EQ(form.windowTitle(), "Регистрация измерений молока(other.txt)");
    EXPECT_FALSE(form.JournalModified());
    EXPECT_TRUE(ReadFile(Path("other.txt")).startsWith("\t15.03.2023\t12:00:00\t1\t20,00\t")) << "replaced";

    // Cancel changes nothing; a failed write keeps name, title and flag.
    form.Journal().SetJournalModified(true);
    // The first Save As has no scripted name and is cancelled; the second aims at a missing folder
    // and fails.
    form.actSaveAs->trigger();
    Script->SaveNames = {Path("missing-folder/x.txt")};
    form.actSaveAs->trigger();
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_EQ(form.JournalFileName(), Path("other.txt"));
    EXPECT_EQ(form.windowTitle(), "Регистрация измерений молока(other.txt)");
    EXPECT_TRUE(form.JournalModified());
}

// The settings file is Windows-1251: a journal's name with other characters
// cannot be remembered, and the operator learns it when the journal gets
// that name, not from the next start.
TEST_F(Commands, ANameTheSettingsCannotHoldIsToldAtSaveAsAndOpen)
{
    TMainWindow &form = Create();
    EnterResults(form, 1);
    const QString name = Path("әлем.txt");
    // The notice names both the journal file and the settings file, and quotes the character
    // Windows-1251 lacks.
    const QString notice = QStringLiteral("Имя журнала %1 нельзя запомнить в файле настроек %2: файл настроек "
                                          "записывается в кодировке Windows-1251, в которой нет знаков «ә».\n"
                                          "При следующем запуске программа не откроет этот журнал сама; "
                                          "откройте его командой «Открыть».")
                               .arg(Shown(name), Shown(IniPath()));
    Script->SaveNames = {name};
    form.actSaveAs->trigger();
    EXPECT_TRUE(ReadFile(name).startsWith("\t15.03.2023\t12:00:00\t1\t20,00\t")) << "saved all the same";
    EXPECT_EQ(form.JournalFileName(), name);
    ASSERT_EQ(Script->Calls.size(), 2u);
    EXPECT_EQ(Script->Calls[1].Kind, "Info");
    EXPECT_EQ(Script->Calls[1].Caption, "Имя журнала не запомнится");
    EXPECT_EQ(Script->Calls[1].Text, notice);

    Script->Calls.clear();
    Script->OpenNames = {name};
    form.actOpenFile->trigger();
    ASSERT_EQ(Script->Calls.size(), 2u);
    EXPECT_EQ(Script->Calls[1].Kind, "Info");
    EXPECT_EQ(Script->Calls[1].Text, notice);

    // A name the code page holds goes without a word.
    Script->Calls.clear();
    Script->SaveNames = {Path("Журнал.txt")};
    form.actSaveAs->trigger();
    // One call, the Save dialog alone, shows a name Windows-1251 can hold brings no notice.
    EXPECT_EQ(Script->Calls.size(), 1u);
}

TEST_F(Commands, ALabelStillInTheEditorIsSavedAndClosingWithYesKeepsIt)
{
    TMainWindow &form = Create();
    // Opens an editor on the row before last and types without committing. Save, and closing with
    // Yes, must commit the open editor, so the label reaches the file ahead of the empty row's
    // tabs.
    auto typeWithoutReturn = [&](const QString &label) {
        const QModelIndex entry = form.JournalGrid->model()->index(RowCount() - 2, 1);
        form.JournalGrid->setCurrentIndex(entry);
        form.JournalGrid->edit(entry);
        auto *editor = form.JournalGrid->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(label);
    };
    typeWithoutReturn("проба 1");
    form.actSave->trigger();
    EXPECT_EQ(ReadFile(Path("Новый.txt")), Cp1251::Encode(u"проба 1") + kEmptyJournalFile);

    typeWithoutReturn("проба 2");
    Script->CloseAnswers = {TSaveAnswer::Yes};
    // Closing with Yes commits and saves into the same file, so the second label replaces the
    // first.
    form.close();
    EXPECT_EQ(ReadFile(Path("Новый.txt")), Cp1251::Encode(u"проба 2") + kEmptyJournalFile);
}

TEST_F(Commands, PrintGoesThroughTheJournalsPrinterAndReportsItsErrors)
{
    TMainWindow &form = Create();
    // PdfFileProvider sends the printout to a PDF file, so no real printer is needed; an empty
    // journal still prints one page.
    form.Journal().SetPrintDeviceProvider(std::make_unique<PdfFileProvider>(Path("print.pdf")));
    form.actPrint->trigger();
    EXPECT_TRUE(Script->Calls.empty());
    EXPECT_EQ(PdfPages(ReadFile(Path("print.pdf"))), 1) << "the empty journal prints one page";

    // Print again while a printout runs: refused, the first one goes on.
    EnterResults(form, 150);
    bool triedAgain = false;
    // The hook runs between pages. std::exchange makes it call Print only on its first run, during
    // the first printout, and that Print must be refused with an error while the first printout
    // completes both pages.
    form.Journal().SetBetweenPagesHook([&] {
        if (!std::exchange(triedAgain, true))
            form.actPrint->trigger();
    });
    form.actPrint->trigger();
    EXPECT_TRUE(triedAgain);
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_EQ(Script->Errors()[0].Text, "Printing in progress");
    EXPECT_EQ(PdfPages(ReadFile(Path("print.pdf"))), 2);
}

// Draws the preview's pages into a PDF in memory, as often as asked.
class TPdfPreview final : public IPrintPreview {
public:
    // Each repaint draws the pages again into Pdf, writing from its start, and Shown counts the
    // calls.
    void Show(QWidget *, const TPaintPages &PaintPages) override
    {
        for (int i = 0; i < Repaints; ++i) {
            QBuffer buffer(&Pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter pdf(&buffer);
            pdf.setResolution(600);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            PaintPages(pdf);
        }
        ++Shown;
    }
    // With Repaints at 2 the preview draws twice, and the page count must come out the same as
    // after a single drawing.
    int Repaints = 1; // a changed page set-up draws the pages again
    int Shown = 0;
    QByteArray Pdf;
};

TEST_F(Commands, PrintPreviewShowsThePrintedPages)
{
    auto preview = std::make_unique<TPdfPreview>();
    TPdfPreview &shown = *preview;
    PrintPreview = std::move(preview);
    TMainWindow &form = Create();
    EnterResults(form, 150);
    shown.Repaints = 2;
    form.actPrintPreview->trigger();
    EXPECT_EQ(shown.Shown, 1);
    // 150 results plus the two bare rows take two A4 pages at 600 dpi, the same count the printout
    // must give below.
    EXPECT_EQ(PdfPages(shown.Pdf), 2);

    form.Journal().SetPrintDeviceProvider(std::make_unique<PdfFileProvider>(Path("print.pdf")));
    form.actPrint->trigger();
    EXPECT_EQ(PdfPages(ReadFile(Path("print.pdf"))), PdfPages(shown.Pdf)) << "the same pages as on paper";
    EXPECT_TRUE(Script->Calls.empty());
}

// Journal rows on an A4 page of the PDF file.
int PdfRowsPerPage(const TMainWindow &form)
{
    // Builds a throwaway writer with the same 600 dpi A4 set-up as the preview and measures the
    // print font's line height on it. It then takes R from the page layout for that page size.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter probe(&buffer);
    probe.setResolution(600);
    probe.setPageSize(QPageSize(QPageSize::A4));
    const int lineHeight = QFontMetrics(PrintFont(form.JournalGrid->font()), &probe).height();
    return PrintPageLayout::Compute(probe.height(), probe.width(), lineHeight).R;
}

TEST_F(Commands, SaveAsPdfAsksForTheNameAndWritesThePrintout)
{
    TMainWindow &form = Create();
    form.Journal().SetJournalFileName(Path("day.txt"));
    // PdfRowsPerPage minus one results plus the entry row fill one page, so a single extra result
    // forces a second page.
    EnterResults(form, PdfRowsPerPage(form) - 1); // with the entry row: one full page

    // With no scripted name the dialog is cancelled. The proposed name is the journal's, with pdf
    // in place of txt.
    form.actSavePdf->trigger(); // cancelled
    ASSERT_EQ(Script->Calls.size(), 1u);
    EXPECT_EQ(Script->Calls[0].Kind, "Save");
    EXPECT_EQ(Script->Calls[0].Text, Path("day.pdf"));
    EXPECT_EQ(Script->Calls[0].Caption, "Файлы PDF (.pdf) (*.pdf)");
    EXPECT_EQ(Script->Calls[0].Suffix, "pdf");
    EXPECT_EQ(QDir(Dir.path()).entryList({"*.pdf"}), QStringList());

    // A name typed without its suffix gets it; a result that came while the
    // dialog was open is in the file, on a page of its own.
    Script->SaveNames = {Path("вечер")};
    // The result entered while the dialog is open must appear, so the printout is drawn only after
    // the dialog closes.
    Script->WhileOpen = [&] { EnterResults(form, 1); };
    form.actSavePdf->trigger();
    const QByteArray pdf = ReadFile(Path("вечер.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_TRUE(Script->Errors().empty());
    // Writing a PDF leaves the journal's name and modified flag alone.
    EXPECT_TRUE(form.JournalModified()) << "a PDF is not the journal's file";
    EXPECT_EQ(form.JournalFileName(), Path("day.txt"));

    // A failure is shown; the journal goes on as it was.
    Script->SaveNames = {Path("no such folder/day.pdf")};
    form.actSavePdf->trigger();
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_TRUE(Script->Errors()[0].Text.startsWith("Не удалось записать файл PDF"))
        << Script->Errors()[0].Text.toStdString();

    // Only the last suffix is replaced, dots earlier in the name stay, and .pdf is appended when
    // there is no suffix.
    EXPECT_EQ(TPrintCommands::PdfFileName("Новый.txt"), "Новый.pdf");
    EXPECT_EQ(TPrintCommands::PdfFileName("C:\\данные\\день.2024.txt"), "C:\\данные\\день.2024.pdf");
    EXPECT_EQ(TPrintCommands::PdfFileName("/data/journal"), "/data/journal.pdf");
}

TEST_F(Commands, WithoutADefaultPrinterPrintReportsIt)
{
    // The test runs only where Qt finds no default printer, so nothing is ever sent to a real one.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer; nothing is sent to it";
    TMainWindow &form = Create();
    form.actPrint->trigger();
    ASSERT_EQ(Script->Errors().size(), 1u);
    EXPECT_EQ(Script->Errors()[0].Text, "There is no default printer currently selected");
}

} // namespace
