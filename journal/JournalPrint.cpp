/*
 * Draws a journal printout page by page on any paged device. PaintJournalPages measures the font
 * on that device and computes the layout. It then opens a PagedDeviceSink, which begins the
 * painter, and PaintJournal writes header, captions and rows through LineWriter, cutting every
 * cell at its column's right edge. PrintJournal gets its device from a provider and refuses to run
 * inside itself. SaveJournalPdf renders the whole PDF into memory before writing the file durably.
 * Failures surface as EJournalPrint, and a job left by an exception is aborted by the sink's
 * destructor rather than sent half done.
 */
#include "journal/JournalPrint.h"

#include "storage/Cp1251.h"
#include "storage/DurableFile.h"
#include "storage/FileError.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

[[noreturn]] void Fail(const QString &text)
{
    throw EJournalPrint(text.toStdString());
}

// Owns the painter of one job: the constructor begins it, Finish ends it normally, and the
// destructor only acts when Finish was never reached.
class PagedDeviceSink : public PrintPageSink {
public:
    explicit PagedDeviceSink(QPagedPaintDevice &device) : FDevice(device)
    {
        // QPainter::begin is the real test of a printer: a QPrinter can
        // look valid and still fail here.
        if (!FPainter.begin(&FDevice))
            Fail(QStringLiteral("Printer selected is not valid"));
    }
    ~PagedDeviceSink() override
    {
        if (!FPainter.isActive())
            return;
        // Left early by an error: do not send a half printout.
        if (auto *printer = dynamic_cast<QPrinter *>(&FDevice))
            printer->abort();
        FPainter.end();
    }
    QPainter &Painter() override { return FPainter; }
    void NewPage() override
    {
        if (!FDevice.newPage())
            Fail(QStringLiteral("The printer could not start a new page"));
    }
    // Must run once after the last page; ending the painter here makes the destructor's isActive
    // check false, so a finished job is not aborted.
    void Finish()
    {
        if (!FPainter.end())
            Fail(QStringLiteral("The printer could not finish the printout"));
    }

private:
    QPagedPaintDevice &FDevice;
    QPainter FPainter;
};

// Measures with the painter's font on its device, so widths come out in device pixels, the same
// units as the layout.
class LineWriter {
public:
    LineWriter(QPainter &painter, const PrintPageLayout &layout)
        : FPainter(painter), FMetrics(painter.font(), painter.device()), FMaxChars(std::max(1, layout.PW))
    {
    }

    // Text with its top-left corner at (x, y) on an opaque white ground, cut
    // at x = right (the next column) so that it never prints over it. A
    // marked text stands on a grey ground in a frame, which black-and-white
    // paper shows as well as a colour one.
    void Write(int x, int y, int right, QString text, bool marked = false)
    {
        if (text.isEmpty() || right <= x)
            return;
        // Nothing beyond the page's width can show; a cell may be megabytes.
        if (text.size() > FMaxChars)
            text.truncate(FMaxChars);
        const int width = FMetrics.horizontalAdvance(text);
        // A text cut short stops a space before the edge, so that it does not
        // read as one word with the next column's text.
        if (width > right - x)
            right = std::max(x + 1, right - FMetrics.horizontalAdvance(u' '));
        // Only the sides are cut; accents and descenders keep their ink.
        const int band = FMetrics.height();
        FPainter.save();
        // The clip reaches one line above and one below, so only the horizontal cut ever applies.
        FPainter.setClipRect(QRect(x, y - band, right - x, 3 * band));
        if (marked) {
            // The frame stays inside the column, a hair's breadth round the text.
            const int pen = std::max(1, band / 14);
            const QRect box(x, y, std::min(width + 2 * pen, right - x), band);
            FPainter.fillRect(box, QColor(0xC8, 0xC8, 0xC8));
            FPainter.save();
            FPainter.setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            FPainter.setBrush(Qt::NoBrush);
            // Pulled in by half the pen on each side so that the stroke, centred on the path,
            // stays inside the grey box.
            FPainter.drawRect(box.adjusted(pen / 2, pen / 2, -(pen + 1) / 2, -(pen + 1) / 2));
            FPainter.restore();
            // Starts a pen's width in, clear of the frame's left line.
            FPainter.drawText(QPoint(x + pen, y + FMetrics.ascent()), text);
        } else {
            // The white ground spans only the text's measured width, not the whole column.
            FPainter.fillRect(QRect(x, y, width, band), Qt::white);
            FPainter.drawText(QPoint(x, y + FMetrics.ascent()), text);
        }
        FPainter.restore();
    }

private:
    QPainter &FPainter;
    QFontMetrics FMetrics;
    int FMaxChars;
};

// Faces that keep a full date inside its column at 8 points, the preferred
// one first.
const QStringList &NarrowFamilies()
{
    // Built once; the first entry is the preferred face, which PrintFont takes as soon as it is
    // installed.
    static const QStringList families{QString::fromUtf16(PrintFontFamily), QStringLiteral("Arial Narrow"),
                                      QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")};
    return families;
}

// Sum of the typical widest cells' widths: the one measure PrintFont uses to rank faces by
// narrowness.
qreal TypicalRowWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal width = 0;
    for (const QString &text : WidestTypicalCells())
        width += metrics.horizontalAdvance(text);
    return width;
}

} // namespace

bool JournalPrintout::Marked(int row, int col, const QString &text) const
{
    // undecoded maps a row to a bitmask with bit col set for each cell that did not decode. Only
    // columns below 32 can be flagged, which keeps the shift defined; otherwise the norm judge
    // decides, when there is one.
    if (const auto at = undecoded.find(row); at != undecoded.end() && col < 32 && ((at->second >> col) & 1u))
        return true;
    return outsideNorm && outsideNorm(col, text);
}

QStringList WidestTypicalCells()
{
    return {QStringLiteral("28.12.2024"), QStringLiteral("23:59:58"), QStringLiteral("255"),
            QStringLiteral("38,88"),      QStringLiteral("48,88"),    QStringLiteral("18,88"),
            QStringLiteral("1028,40"),    QStringLiteral("8,88"),     QStringLiteral("88,88"),
            QStringLiteral("8,88"),       QStringLiteral("8,88"),     QStringLiteral("8,88"),
            QStringLiteral("18,88"),      QStringLiteral("-0,5204")};
}

QFont PrintFont(const QFont &gridFont)
{
    QFont font = gridFont;
    // Pixel sizes are read at 96 pixels per inch: 16 px becomes 12 points.
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    font.setStyleHint(QFont::SansSerif);

    QFont best = font; // the grid's face, when no narrow one is installed
    qreal bestWidth = TypicalRowWidth(font);
    for (const QString &family : NarrowFamilies()) {
        QFont candidate = font;
        candidate.setFamilies({family});
        // A missing family is quietly replaced by another face: ask which
        // face the request really gets.
        if (QFontInfo(candidate).family().compare(family, Qt::CaseInsensitive) != 0)
            continue;
        // The preferred face wins outright; the others must beat the grid's own face on
        // TypicalRowWidth.
        if (family == NarrowFamilies().first())
            return candidate;
        if (const qreal width = TypicalRowWidth(candidate); width < bestWidth) {
            best = candidate;
            bestWidth = width;
        }
    }
    return best;
}

void PaintJournal(PrintPageSink &sink, const PrintPageLayout &layout, const JournalPrintout &printout,
                  const std::function<void()> &betweenPages)
{
    QPainter &painter = sink.Painter();
    painter.setFont(printout.font);
    painter.setPen(Qt::black);
    LineWriter writer(painter, layout);

    // row 0 is the caption line and is never marked; neither are columns 0 and 1 or empty cells.
    const auto writeLine = [&](int y, const auto &cellText, int row = 0) {
        for (int col = 0; col < PrintPageLayout::PrintedColumns; ++col) {
            const QString text = cellText(col);
            const bool marked = row > 0 && col >= 2 && !text.isEmpty() && printout.Marked(row, col, text);
            writer.Write(layout.ColumnX(col), y, layout.ColumnRight(col), text, marked);
        }
    };
    const auto caption = [&](int col) { return printout.captions[size_t(col)]; };

    // Clamps to the rows the snapshot holds, so a larger lastRow cannot index past them.
    const int lastRow = std::min<qsizetype>(printout.lastRow, printout.rows.Count());
    int page = 1;
    int y = 0;
    int onPage = 0;
    for (int row = 1; row <= lastRow; ++row) {
        // y == 0 marks a fresh page: header on slot 1, captions on slot 3, and each row then adds
        // one pitch, so the first row lands on slot 4.
        if (y == 0) {
            const QPoint header = layout.HeaderPos();
            writer.Write(header.x(), header.y(), layout.PW, PageHeaderText(page, printout.fileName));
            y = layout.CaptionY();
            writeLine(y, caption);
        }
        y += layout.S;
        writeLine(
            y,
            [&](int col) {
                // Column 0 is the row number; column c > 0 is stored field c of 0-based row index
                // row - 1.
                return col == 0 ? QString::number(row) : Cp1251::Decode(printout.rows.Field(row - 1, col));
            },
            row);
        // No page break after the last row, so there is no blank trailing page: R = 60 and lastRow
        // = 120 give exactly two pages.
        if (++onPage >= layout.R && row < lastRow) {
            sink.NewPage();
            if (betweenPages)
                betweenPages();
            y = 0;
            onPage = 0;
            ++page;
        }
    }
}

namespace {

void SetUpPdf(QPdfWriter &pdf, int dotsPerInch)
{
    pdf.setResolution(dotsPerInch);
    pdf.setPageSize(QPageSize(QPageSize::A4));
}

} // namespace

std::unique_ptr<QPagedPaintDevice> PdfFileProvider::OpenDevice()
{
    auto pdf = std::make_unique<QPdfWriter>(FFileName);
    SetUpPdf(*pdf, FDotsPerInch);
    return pdf;
}

std::unique_ptr<QPagedPaintDevice> DefaultPrinterProvider::OpenDevice()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        Fail(QStringLiteral("There is no default printer currently selected"));
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // A printer resolved to non-native output is refused, so no file is made in place of paper.
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat)
        Fail(QStringLiteral("Printer selected is not valid"));
    printer->setDocName(QString());
    return printer;
}

void PrintJournal(PrintDeviceProvider &provider, const JournalPrintout &printout,
                  const std::function<void()> &betweenPages)
{
    // A function-static flag: a nested call, such as one made from betweenPages while events are
    // handled, is refused. Done clears the flag on every exit, exceptions included.
    static bool printing = false;
    if (printing)
        Fail(QStringLiteral("Printing in progress"));
    printing = true;
    struct Done {
        ~Done() { printing = false; }
    } done;

    // The device outlives the painting: PaintJournalPages ends or aborts the job before the device
    // is destroyed at the end of this scope.
    std::unique_ptr<QPagedPaintDevice> device = provider.OpenDevice();
    PaintJournalPages(*device, printout, betweenPages);
}

void PaintJournalPages(QPagedPaintDevice &device, const JournalPrintout &printout,
                       const std::function<void()> &betweenPages)
{
    const QFontMetrics metrics(printout.font, &device);
    // The page size and the line height are both in this device's own pixels, so the layout
    // follows the device, not the screen.
    const PrintPageLayout layout = PrintPageLayout::Compute(device.height(), device.width(), metrics.height());
    // Begun only after Compute, which may throw before any painter is started.
    PagedDeviceSink sink(device);
    PaintJournal(sink, layout, printout, betweenPages);
    sink.Finish();
}

void SaveJournalPdf(const QString &fileName, const JournalPrintout &printout, int dotsPerInch)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        SetUpPdf(pdf, dotsPerInch);
        PaintJournalPages(pdf, printout);
    }
    try {
        DurableFile::WriteFile(fileName, [&bytes](const DurableFile::TWrite &write) { write(bytes); });
    } catch (const EFileError &e) {
        Fail(QStringLiteral("Не удалось записать файл PDF \"%1\": %2")
                 .arg(QDir::toNativeSeparators(fileName), e.Cause()));
    }
}
