/*
 * Writes the report as an .xlsx through libxlsxwriter into a temporary folder, then copies the
 * finished bytes to the requested file in one durable write. TWorkbook owns the libxlsxwriter
 * workbook and its formats. AddSheet is called once per sheet and Close must come last, after
 * which the destructor does nothing. The C library writes numbers with a decimal point while the
 * workbook is built and closed.
 */
#include "app/report/ReportWorkbook.h"

#include "app/report/PointDecimals.h"

#include "app/results/QualityNorms.h"
#include "app/texts/ProgramTexts.h"
#include "storage/DurableFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <stdexcept>

namespace {

// A number format with Places decimals: "0", "0.00", …
QByteArray NumberFormat(int Places)
{
    // 3 places give "0.000" and 0 gives "0".
    return Places > 0 ? "0." + QByteArray(Places, '0') : QByteArray("0");
}

class TWorkbook {
public:
    explicit TWorkbook(const QString &FileName) : FBook(workbook_new(QFile::encodeName(FileName).constData()))
    {
        if (!FBook)
            throw std::runtime_error("libxlsxwriter could not start the workbook");
        FHeader = workbook_add_format(FBook);
        format_set_bold(FHeader);
        format_set_text_wrap(FHeader);
        FTotal = workbook_add_format(FBook);
        format_set_bold(FTotal);
        // Formats exist for 0 to 5 places, indexed by places: the freezing point's mean needs
        // five, its four plus one.
        for (int places = 0; places <= 5; ++places) {
            lxw_format *format = workbook_add_format(FBook);
            format_set_num_format(format, NumberFormat(places).constData());
            FNumbers.push_back(format);
            lxw_format *total = workbook_add_format(FBook);
            format_set_num_format(total, NumberFormat(places).constData());
            format_set_bold(total);
            FTotals.push_back(total);
        }
    }
    // Closing here also frees the workbook when an exception left it open; its result is ignored.
    ~TWorkbook()
    {
        if (FBook)
            workbook_close(FBook); // only after a failure: Close took it otherwise
    }
    TWorkbook(const TWorkbook &) = delete;
    TWorkbook &operator=(const TWorkbook &) = delete;

    void AddSheet(const QString &Name, const QString &NameCaption, const std::vector<TReportFigures> &Rows,
                  const TReportFigures &Total)
    {
        lxw_worksheet *sheet = workbook_add_worksheet(FBook, Name.toUtf8().constData());
        if (!sheet)
            throw std::runtime_error("libxlsxwriter refused a sheet's name");
        // Eighteen columns: the name, the deliveries, a mean, minimum and maximum for each of the
        // five measures, and the norm breaks. WriteRow fills them in this same order.
        QStringList captions = {NameCaption, ProgramTexts::sReportDeliveries()};
        for (int m = 0; m < kReportMeasures; ++m) {
            const QString measure =
                ProgramTexts::sColumnCaption(TQualityNorms::FirstValueColumn + ReportMeasure(m).ValueIndex);
            captions << ProgramTexts::sReportMean().arg(measure) << ProgramTexts::sReportMinimum().arg(measure)
                     << ProgramTexts::sReportMaximum().arg(measure);
        }
        captions << ProgramTexts::sReportNormBreaks();
        for (int c = 0; c < captions.size(); ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), captions[c].toUtf8().constData(), FHeader);
        worksheet_set_column(sheet, 0, 0, 24, nullptr);
        worksheet_set_column(sheet, 1, lxw_col_t(captions.size() - 1), 11, nullptr);
        worksheet_freeze_panes(sheet, 1, 0);
        lxw_row_t row = 1;
        // A supplier without a label, "" in the figures, shows the no-label caption.
        for (const TReportFigures &figures : Rows)
            WriteRow(sheet, row++, figures.Name.isEmpty() ? ProgramTexts::sReportNoLabel() : figures.Name, figures,
                     false);
        // The total row follows right after the last row, in bold.
        WriteRow(sheet, row, ProgramTexts::sReportTotal(), Total, true);
    }

    void Close()
    {
        const lxw_error error = workbook_close(FBook);
        // FBook is cleared before throwing so the destructor does not close it a second time.
        FBook = nullptr;
        if (error != LXW_NO_ERROR)
            throw std::runtime_error(lxw_strerror(error));
    }

private:
    void WriteRow(lxw_worksheet *Sheet, lxw_row_t Row, const QString &Name, const TReportFigures &Figures, bool Total)
    {
        // Both vectors are indexed by a figure's places, so a mean gets a format with one decimal
        // more than its minimum and maximum.
        const auto &numbers = Total ? FTotals : FNumbers;
        worksheet_write_string(Sheet, Row, 0, Name.toUtf8().constData(), Total ? FTotal : nullptr);
        worksheet_write_number(Sheet, Row, 1, double(Figures.Deliveries), numbers[0]);
        lxw_col_t column = 2;
        for (int m = 0; m < kReportMeasures; ++m) {
            const int places = ReportMeasure(m).Places;
            const TReportMeasureFigures &measure = Figures.Measures[size_t(m)];
            for (const std::optional<TReportDecimal> &figure :
                 {measure.Mean(places), measure.Minimum(places), measure.Maximum(places)}) {
                // A measure no delivery had stays empty, as the journal's cell would.
                if (figure)
                    worksheet_write_number(Sheet, Row, column, figure->Value(), numbers[size_t(figure->Places)]);
                // The column advances even for an empty figure, keeping every measure under its
                // caption.
                ++column;
            }
        }
        worksheet_write_number(Sheet, Row, column, double(Figures.NormBreaks), numbers[0]);
    }

    lxw_workbook *FBook;
    lxw_format *FHeader = nullptr;
    lxw_format *FTotal = nullptr;
    std::vector<lxw_format *> FNumbers; // by decimals
    std::vector<lxw_format *> FTotals;
};

} // namespace

void WriteReportWorkbook(const TDairyReport &Report, const QString &FileName)
{
    // libxlsxwriter writes a file of its own making; it goes to the place
    // asked for through a durable write, so a failure leaves the old one.
    QTemporaryDir scratch;
    // The folder and the file made in it are removed when the function returns.
    if (!scratch.isValid())
        throw std::runtime_error("no temporary folder for the workbook");
    const QString made = scratch.filePath(QStringLiteral("report.xlsx"));
    {
        // The decimal point stays forced through Close, when libxlsxwriter writes out the sheets.
        // The scope ends before the file is read back.
        const TPointDecimals point;
        TWorkbook book(made);
        book.AddSheet(ProgramTexts::sReportSuppliersSheet(), ProgramTexts::sReportSupplier(), Report.Suppliers,
                      Report.Total);
        book.AddSheet(ProgramTexts::sReportStationsSheet(), ProgramTexts::sReportStation(), Report.Stations,
                      Report.Total);
        book.Close();
    }
    QFile file(made);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the workbook made could not be read back");
    const QByteArray bytes = file.readAll();
    // The whole workbook is held in memory and handed to the durable write in one piece.
    DurableFile::WriteFile(FileName, [&](const DurableFile::TWrite &Write) { Write(bytes); });
}
