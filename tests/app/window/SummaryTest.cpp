// "Сводка" in the real window: the whole journal when the selection is one
// cell, the selected rows when it spans several; the PDF through the page
// painter, and the clipboard's text.

#include "app/texts/ProgramTexts.h"
#include "app/window/SummaryDialog.h"

#include "app/results/QualityNorms.h"
#include "app/window/NormMarks.h"
#include "tests/app/window/FormHarness.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

using Summary = FormTest;

// Triggers the Summary action, then waits for a visible TSummaryDialog among the form's children;
// callers check the result for null before using it.
TSummaryDialog *OpenSummary(TMainWindow &Form)
{
    Form.actSummary->trigger();
    TSummaryDialog *dialog = nullptr;
    WaitFor([&] { return (dialog = Form.findChild<TSummaryDialog *>()) && dialog->isVisible(); });
    return dialog;
}

// Figures has no columns for the journal's leading fields, so journal column Col is found at Col −
// kFirstValueColumn. A missing item reads as an empty string, which the temperature check near the
// end relies on.
QString Figure(TSummaryDialog &Dialog, int Row, int Col)
{
    const QTableWidgetItem *item = Dialog.Figures->item(Row, Col - kFirstValueColumn);
    return item ? item->text() : QString();
}

TEST_F(Summary, WholeJournalOrSelectedRowsPdfAndClipboard)
{
    // Russian default locale so every figure is written with a decimal comma; the system locale is
    // put back on the last line.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    WriteFile(Path("day.txt"), Cp1251::Encode(u"A\t11.12.2026\t08:00:00\t1\t20,00\t3,45\r\n"
                                              u"B\t11.12.2026\t08:02:05\t1\t21,00\t3,60\r\n"
                                              u"C\t11.12.2026\t08:04:10\t1\t19,00\t3,30\r\n"));
    WriteIni("[Config]\r\nFileName=" + Path("day.txt") + "\r\n");
    TMainWindow &form = Create();
    ASSERT_EQ(RowCount(), 5);

    TSummaryDialog *dialog = OpenSummary(form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Heading->text(), ProgramTexts::sSummaryOfJournal().arg(3)) << "one current cell is no choice";
    // 0,150 matches the sample deviation of 3.45, 3.60 and 3.30: the squared deviations 0 + 0.0225
    // + 0.0225 divided by n−1 = 2 give 0.0225, whose root is 0.15.
    EXPECT_EQ(Figure(*dialog, 1, 6), "3,450");
    EXPECT_EQ(Figure(*dialog, 4, 6), "0,150");

    dialog->CopyButton->click();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    // Lines are split on CRLF, and the third is the mean row: four empty fields, then 20,000 (the
    // mean of 20, 21 and 19) and 3,450, each with three decimals.
    EXPECT_TRUE(lines[2].startsWith(ProgramTexts::sSummaryMean() + "\t\t\t\t20,000\t3,450\t"));

    // Answers the save box with a name that has no extension. The box is offered the journal's
    // name plus " — сводка.pdf", and the written file gains ".pdf".
    Script->SaveNames = {Path("summary")};
    dialog->PdfButton->click();
    ASSERT_FALSE(Script->Calls.empty());
    EXPECT_EQ(Script->Calls.back().Kind, "Save");
    EXPECT_EQ(QFileInfo(Script->Calls.back().Text).fileName(), "day — сводка.pdf");
    EXPECT_GT(QFileInfo(Path("summary.pdf")).size(), 1000) << "the page painter's PDF";
    dialog->CloseButton->click();
    ASSERT_TRUE(WaitFor([&] { return !form.findChild<TSummaryDialog *>(); }));

    // Rows 2 and 3 selected.
    form.JournalGrid->selectionModel()->select(
        QItemSelection(form.JournalGrid->model()->index(1, 6), form.JournalGrid->model()->index(2, 6)),
        QItemSelectionModel::ClearAndSelect);
    dialog = OpenSummary(form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Heading->text(), ProgramTexts::sSummaryOfSelection().arg(2));
    // With rows B and C selected, these are the smaller and the larger of their fat values, 3,30
    // and 3,60.
    EXPECT_EQ(Figure(*dialog, 2, 6), "3,30");
    EXPECT_EQ(Figure(*dialog, 3, 6), "3,60");
    dialog->close();
    ASSERT_TRUE(WaitFor([&] { return !form.findChild<TSummaryDialog *>(); }));

    // With a norm for fat (not below 3,40): the rows that break it.
    TQualityNorms norms;
    // A lower bound of 3.40 on column 6 with no upper bound; only row C's 3,30 falls below it,
    // which gives the count 1 in the sixth row of Figures.
    norms.SetNorm(6, {3.40, std::nullopt});
    form.NormMarks->SetNorms(norms);
    // With no selection the summary covers the whole journal again.
    form.JournalGrid->clearSelection();
    dialog = OpenSummary(form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Heading->text().endsWith(ProgramTexts::sSummaryOutsideNorm() + ": 1"))
        << dialog->Heading->text().toStdString();
    ASSERT_EQ(dialog->Figures->rowCount(), 6);
    EXPECT_EQ(Figure(*dialog, 5, 6), "1");
    EXPECT_EQ(Figure(*dialog, 5, 5), "") << "no norm for the temperature";
    dialog->close();
    QLocale::setDefault(QLocale::system());
}

} // namespace
