/*
 * Draws a journal printout's first page into a grey-scale image sized as a sheet. It uses the
 * journal's own PaintJournal through a sink whose NewPage does nothing. The line height and the
 * page layout are both derived from the image, so they follow the resolution it was given.
 */
#include "tests/support/PrintedPage.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

TPrintedPage PrintFirstPage(JournalPrintout Printout, QSize Sheet, int Dpi)
{
    TPrintedPage printed;
    printed.Page = QImage(Sheet, QImage::Format_Grayscale8);
    // Dots per metre from dots per inch: 300 / 0.0254 ≈ 11811.02, stored as 11811.
    printed.Page.setDotsPerMeterX(qRound(Dpi / 0.0254));
    printed.Page.setDotsPerMeterY(qRound(Dpi / 0.0254));
    printed.Page.fill(Qt::white);
    struct TImageSink : PrintPageSink {
        QPainter Paint;
        QPainter &Painter() override { return Paint; }
        void NewPage() override {}
    } sink;
    sink.Paint.begin(&printed.Page);
    // The font is measured against the image, so the line height follows the image's resolution
    // and not the screen's.
    printed.Band = QFontMetrics(Printout.font, &printed.Page).height();
    printed.Layout = PrintPageLayout::Compute(printed.Page.height(), printed.Page.width(), printed.Band);
    // One sheet: the next page's rows would be drawn over this one's.
    Printout.lastRow = std::min(Printout.lastRow, printed.Layout.R);
    PaintJournal(sink, printed.Layout, Printout);
    sink.Paint.end();
    return printed;
}
