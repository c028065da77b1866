/*
 * Print preview and PDF saving, both painting the same printout that FPrintout gives at call time.
 */
#include "app/window/PrintCommands.h"

#include "app/texts/ProgramTexts.h"
#include "journal/JournalNames.h"

// Without a preview given, the Qt preview is made here.
TPrintCommands::TPrintCommands(IFormDialogs &Dialogs, std::unique_ptr<IPrintPreview> Preview, TPrintoutSource Printout)
    : FDialogs(Dialogs), FPreview(Preview ? std::move(Preview) : CreateQtPrintPreview()), FPrintout(std::move(Printout))
{
}

void TPrintCommands::Preview(QWidget *Parent)
{
    // The printout is taken once and lent by reference to the painter, so the pages it paints
    // share one set of rows.
    const JournalPrintout printout = FPrintout();
    FPreview->Show(Parent, [&printout](QPagedPaintDevice &Device) { PaintJournalPages(Device, printout); });
}

void TPrintCommands::SaveAsPdf(QWidget *Parent, const QString &JournalFileName)
{
    const IFormDialogs::TFileDialogSetup setup{PdfFileName(JournalFileName), ProgramTexts::sPdfFilesFilter(),
                                               PdfSuffix()};
    const QString chosen = WithDefaultSuffix(FDialogs.GetSaveFileName(Parent, setup), PdfSuffix());
    if (chosen.isEmpty())
        return;
    SaveJournalPdf(chosen, FPrintout());
}

QString TPrintCommands::PdfFileName(const QString &JournalFileName)
{
    const QString name = JournalNamePart(JournalFileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not count: "day.txt" gives "day.pdf", but ".txt" gives ".txt.pdf".
    return JournalFolderPart(JournalFileName) + (dot > 0 ? name.left(dot) : name) + QLatin1Char('.') + PdfSuffix();
}
