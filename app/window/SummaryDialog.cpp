/*
 * A dialog that shows a row summary as a table, with figures as rows and value columns across,
 * plus buttons to print, save as PDF and copy. FTable, built once from the summary by
 * SummaryTable, feeds the table widget, Printout and Copy alike, so all three show the same texts.
 * Printing and PDF go through TPrintCommands, which calls back into Printout. Attempt turns any
 * std::exception from them into an error box.
 */
#include "app/window/SummaryDialog.h"

#include "app/texts/ProgramTexts.h"
#include "journal/JournalNames.h"
#include "journal/JournalPrint.h"
#include "storage/Cp1251.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The FTable column holding each figure's name. It becomes the row header on screen and is
// captioned as the figure in the printout.
constexpr int kLabelColumn = 1;

// The journal's name with the word for the summary, for the page header and
// the PDF file's name: "day.txt" -> "day — сводка.txt".
QString SummaryFileName(const QString &JournalFileName)
{
    const QString name = JournalNamePart(JournalFileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 is not taken as an extension, so ".txt" stays whole as the base and gets
    // the word with no extension after it. A name with no dot is likewise kept whole.
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // The journal's folder is kept in front, so the suggested PDF name points to the journal's
    // folder.
    return JournalFolderPart(JournalFileName) + base + QStringLiteral(" — ") + ProgramTexts::sSummaryFileWord() +
           extension;
}

} // namespace

TSummaryDialog::TSummaryDialog(TSummarySetup Setup, IFormDialogs &Dialogs, std::unique_ptr<IPrintPreview> Preview,
                               QWidget *Parent)
    : QDialog(Parent)
    , FSetup(std::move(Setup))
    , FTable(SummaryTable(FSetup.Summary, FSetup.DecimalSeparator))
    , FDialogs(Dialogs)
    , FPrint(Dialogs, std::move(Preview), [this] { return Printout(); })
{
    setObjectName(QStringLiteral("SummaryDialog"));
    setWindowTitle(ProgramTexts::sSummaryCaption().arg(JournalNamePart(FSetup.JournalFileName)));

    QString heading = (FSetup.OfSelection ? ProgramTexts::sSummaryOfSelection() : ProgramTexts::sSummaryOfJournal())
                          .arg(FSetup.Summary.Rows);
    // The count is added only when the optional holds a value, that is, when norms were checked. A
    // held zero is still shown as ": 0".
    if (FSetup.Summary.RowsOutsideNorms)
        heading += QStringLiteral(". ") + ProgramTexts::sSummaryOutsideNorm() + QStringLiteral(": ") +
                   QString::number(*FSetup.Summary.RowsOutsideNorms);
    Heading = new QLabel(heading, this);

    // Figures down, value columns across, as on paper.
    Figures = new QTableWidget(int(FTable.size()), kLastValueColumn - kFirstValueColumn + 1, this);
    Figures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int col = kFirstValueColumn; col <= kLastValueColumn; ++col)
        Figures->setHorizontalHeaderItem(col - kFirstValueColumn, new QTableWidgetItem(FSetup.Captions[size_t(col)]));
    // Journal column col goes to widget column col - kFirstValueColumn, so kFirstValueColumn lands
    // in widget column 0.
    for (int row = 0; row < FTable.size(); ++row) {
        Figures->setVerticalHeaderItem(row, new QTableWidgetItem(FTable[row][kLabelColumn]));
        for (int col = kFirstValueColumn; col <= kLastValueColumn; ++col) {
            auto *item = new QTableWidgetItem(FTable[row][col]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Figures->setItem(row, col - kFirstValueColumn, item);
        }
    }
    Figures->resizeColumnsToContents();

    auto *buttons = new QDialogButtonBox(this);
    PrintButton = buttons->addButton(ProgramTexts::sSummaryPrint(), QDialogButtonBox::ActionRole);
    PdfButton = buttons->addButton(ProgramTexts::sSummaryPdf(), QDialogButtonBox::ActionRole);
    CopyButton = buttons->addButton(ProgramTexts::sSummaryCopy(), QDialogButtonBox::ActionRole);
    CloseButton = buttons->addButton(ProgramTexts::sSummaryClose(), QDialogButtonBox::RejectRole);
    connect(PrintButton, &QPushButton::clicked, this, [this] { Attempt([this] { FPrint.Preview(this); }); });
    connect(PdfButton, &QPushButton::clicked, this,
            [this] { Attempt([this] { FPrint.SaveAsPdf(this, SummaryFileName(FSetup.JournalFileName)); }); });
    connect(CopyButton, &QPushButton::clicked, this, &TSummaryDialog::Copy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addWidget(Figures, 1);
    layout->addWidget(buttons);
    resize(900, 320);
}

JournalPrintout TSummaryDialog::Printout() const
{
    JournalPrintout printout;
    for (const QStringList &row : FTable) {
        // Each text is encoded to Windows-1251 bytes for the page painter. Printout field f takes
        // FTable column f, for f from 1 to FieldCount, so FTable column 0 is left out.
        std::array<QByteArray, JournalRows::FieldCount> bytes;
        JournalRows::Fields fields;
        for (int field = 1; field <= JournalRows::FieldCount; ++field) {
            bytes[size_t(field - 1)] = Cp1251::Encode(row[field]);
            fields[size_t(field - 1)] = bytes[size_t(field - 1)];
        }
        printout.rows.Append(fields);
    }
    printout.lastRow = int(FTable.size());
    printout.fileName = ProgramTexts::sSummaryCaption().arg(JournalNamePart(FSetup.JournalFileName));
    printout.font = PrintFont(FSetup.GridFont);
    printout.captions = FSetup.Captions;
    // The label column now holds figure names rather than journal labels, so its caption is
    // replaced.
    printout.captions[kLabelColumn] = ProgramTexts::sSummaryFigure();
    return printout;
}

void TSummaryDialog::Copy()
{
    // The clipboard text uses the journal's own captions, unlike the printout, which renames the
    // label column.
    QApplication::clipboard()->setText(SummaryClipboardText(FSetup.Captions, FTable));
}

void TSummaryDialog::Attempt(const std::function<void()> &Command)
{
    try {
        // Only std::exception is caught and shown, with the window title as the box's caption;
        // anything else passes through.
        Command();
    } catch (const std::exception &e) {
        FDialogs.ShowError(this, QString::fromUtf8(e.what()), windowTitle());
    }
}
