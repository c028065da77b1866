// mainwindow_screenshots: renders what the operator sees, for a visual check.
// Polls the analyzer emulator for three results with the real main window,
// then writes <folder>/nivara-main.png, nivara-ports.png, nivara-about.png,
// nivara-preview.png (the print preview), nivara-page-300dpi.png (the first
// printed page drawn by the page painter at 300 dpi) and nivara-print.pdf
// (turn it into pictures with pdftoppm -png).
// Usage: mainwindow_screenshots [folder]   (default /tmp; run it under
// xvfb-run, or with QT_QPA_PLATFORM=offscreen). The Windows build's, under
// Wine: give a folder (Z:\tmp\shots) and a COM pair in
// NIVARA_TEST_ANALYZER_LINES, both as scripts/lib/test-windows maps them;
// under xvfb-run it takes Windows' platform and Wine's fonts, with
// "-platform offscreen" Qt's own and the fonts of QT_QPA_FONTDIR (which
// Wine takes from the prefix's environment only).

#include "app/window/AboutForm.h"
#include "app/window/MainWindow.h"
#include "app/window/NivaraApplication.h"
#include "app/window/NumberEdit.h"
#include "journal/JournalGrid.h"
#include "tests/support/AnalyzerPort.h"
#include "tests/support/PrintedPage.h"
#include "tests/support/WaitFor.h"
#include "tools/screenshots/Screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

// The first page of a printout as a printer at that resolution draws it, on
// an A4 sheet.
QImage PrintedPage(JournalPrintout Printout, int Dpi)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter sheet(&buffer);
    sheet.setResolution(Dpi);
    sheet.setPageSize(QPageSize(QPageSize::A4));
    return PrintFirstPage(std::move(Printout), {sheet.width(), sheet.height()}, Dpi).Page;
}

} // namespace

int main(int argc, char **argv)
{
    TNivaraApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Nivara"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QDir out = ScreenshotFolder(argc, argv, QStringLiteral("/tmp"));

    Emulator::TEmulatorConfig config;
    config.Values = {21.5, 3.52, 8.61, 1028.4, 3.18, 0, 12.25, 4.71, 0.72, 9.1, -0.5204, 77};
    config.GroupNumber = 3;
    config.Interval = std::chrono::milliseconds(1);
    TTestAnalyzer analyzer(config);
    Emulator::TFakeClock clock;
    clock.Set(45'000.0 + 8.5 / 24);

    QTemporaryDir folder;
    TMainWindow form(ScreenshotWindowSetup(folder, "ttyS0,ttyS1,ttyUSB0"));
    form.Poller->SetClock(clock.AsClock());
    form.Poller->SetMonotonicClock(clock.AsMonotonicClock());
    form.Poller->SetPortName(PortName(analyzer));
    form.DeviceNumberEdit->SetValue(1);
    form.show();
    WaitFor([&] { return form.isVisible(); }, 2000);

    const QStringList labels = {QStringLiteral("Ферма 12"), QStringLiteral("Бидон 4"),
                                QStringLiteral("Сборное молоко, ферма «Заречная»")};
    form.actPolling->trigger();
    for (int i = 0; i < labels.size(); ++i) {
        form.Journal().Model().SetCell(1, form.Journal().Model().EntryRow(), labels[i]);
        const int rows = form.Journal().Model().RowCount();
        if (!WaitFor([&] { return form.Journal().Model().RowCount() > rows && !form.PollState.AckPending; })) {
            std::fprintf(stderr, "no result from the emulator\n");
            return 1;
        }
        if (i + 1 < labels.size())
            clock.Advance(132); // the next result is due
    }
    LetPaint(); // the running look: image 5
    bool ok = SavePicture(form.grab(), out.filePath(QStringLiteral("nivara-main.png")));
    form.actPolling->trigger();
    WaitFor([&] { return !form.Poller->Active(); });

    form.PortMenu->popup(form.PollingButton->mapToGlobal(QPoint(0, form.PollingButton->height())));
    LetPaint();
    ok = SavePicture(form.PortMenu->grab(), out.filePath(QStringLiteral("nivara-ports.png"))) && ok;
    form.PortMenu->close();

    {
        TAboutForm about(&form);
        about.show();
        LetPaint();
        ok = SavePicture(about.grab(), out.filePath(QStringLiteral("nivara-about.png"))) && ok;
    }

    // The preview, grabbed once it shows its pages.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        auto *pages = dialog ? dialog->findChild<QPrintPreviewWidget *>() : nullptr;
        if (!pages || pages->pageCount() == 0)
            return;
        watch.stop();
        dialog->resize(1000, 760);
        pages->fitToWidth();
        LetPaint();
        ok = SavePicture(dialog->grab(), out.filePath(QStringLiteral("nivara-preview.png"))) && ok;
        dialog->reject();
    });
    watch.start(50);
    form.actPrintPreview->trigger();

    const QImage page =
        PrintedPage(form.Journal().Printout(form.Journal().Model().RowCount() - 1, form.JournalGrid->font()), 300);
    ok = SavePicture(QPixmap::fromImage(page), out.filePath(QStringLiteral("nivara-page-300dpi.png"))) && ok;

    const QString pdf = out.filePath(QStringLiteral("nivara-print.pdf"));
    form.Journal().SetPrintDeviceProvider(std::make_unique<PdfFileProvider>(pdf));
    form.actPrint->trigger();
    std::printf("wrote %s\n", qPrintable(pdf));

    form.Journal().SetJournalModified(false);
    form.close();
    analyzer.Runner().Stop();
    return ok ? 0 : 1;
}
