/*
 * Summarizes journal rows: for each value column the count, mean, minimum, maximum and spread and,
 * when norms are given, how many cells and rows fall outside them. SummaryTable lays the summary
 * out as extra journal rows, with each figure's name in the label column. SummaryClipboardText
 * turns such a table into tab-separated text with a caption line.
 */
#include "app/results/DaySummary.h"

#include "app/results/ResultEntry.h"
#include "app/texts/ProgramTexts.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kLabelColumn = 1;

bool HasResult(const QStringList &Row)
{
    // A row with no filled cell from column 2 on is skipped and not counted, whatever its label.
    for (int col = 2; col < Row.size(); ++col)
        if (!Row[col].isEmpty())
            return true;
    return false;
}

} // namespace

TDaySummary SummarizeRows(const QList<QStringList> &Rows, QChar DecimalSeparator, const TNormCheck &Norms)
{
    TDaySummary summary;
    std::array<std::vector<long double>, std::tuple_size_v<decltype(summary.Columns)>> values;
    std::array<QStringList, std::tuple_size_v<decltype(summary.Columns)>> texts;
    int outsideAny = 0;
    bool anyNorm = false;
    for (const QStringList &row : Rows) {
        if (!HasResult(row))
            continue;
        ++summary.Rows;
        bool outside = false;
        // A row shorter than the journal contributes only the cells it has.
        for (int col = kFirstValueColumn; col <= kLastValueColumn && col < row.size(); ++col) {
            const size_t i = size_t(col - kFirstValueColumn);
            texts[i] << row[col];
            // Only cells that parse as numbers enter the deviation; every text, empty ones
            // included, goes to SelectionStatistics.
            if (const std::optional<TCellNumber> number = ParseCellNumber(row[col], DecimalSeparator))
                values[i].push_back(number->Value);
            if (!Norms)
                continue;
            // The check gives nothing for a cell without a norm, so a column never judged keeps
            // OutsideNorm empty rather than zero.
            if (const std::optional<bool> breaks = Norms(col, row[col])) {
                anyNorm = true;
                TColumnSummary &column = summary.Columns[i];
                column.OutsideNorm = column.OutsideNorm.value_or(0) + (*breaks ? 1 : 0);
                outside = outside || *breaks;
            }
        }
        outsideAny += outside ? 1 : 0;
    }
    for (size_t i = 0; i < summary.Columns.size(); ++i) {
        TColumnSummary &column = summary.Columns[i];
        column.Figures = SelectionStatistics(texts[i], DecimalSeparator);
        // Two passes: the mean first, then the squares about it, which keeps
        // a density's 1028 from swallowing its spread.
        if (values[i].size() >= 2) {
            long double squares = 0;
            for (const long double value : values[i])
                squares += (value - column.Figures.Mean) * (value - column.Figures.Mean);
            // Dividing by n - 1 gives the sample deviation, so a single value has none.
            column.Deviation = std::sqrt(squares / (long double)(values[i].size() - 1));
        }
    }
    // Without any judged cell the row count stays empty, which leaves the outside-norm row out of
    // SummaryTable.
    if (anyNorm)
        summary.RowsOutsideNorms = outsideAny;
    return summary;
}

QList<QStringList> SummaryTable(const TDaySummary &Summary, QChar DecimalSeparator)
{
    const auto row = [](const QString &Name) {
        QStringList cells(JournalColumns::Count);
        cells[kLabelColumn] = Name;
        return cells;
    };
    // Rows 0 to 4 are count, mean, minimum, maximum and deviation; row 5 exists only with norms,
    // and the indices below rely on this order.
    QList<QStringList> table{row(ProgramTexts::sSummaryCount()), row(ProgramTexts::sSummaryMean()),
                             row(ProgramTexts::sSummaryMinimum()), row(ProgramTexts::sSummaryMaximum()),
                             row(ProgramTexts::sSummaryDeviation())};
    const bool norms = Summary.RowsOutsideNorms.has_value();
    if (norms)
        table << row(ProgramTexts::sSummaryOutsideNorm());
    for (int col = kFirstValueColumn; col <= kLastValueColumn; ++col) {
        const TColumnSummary &column = Summary.Column(col);
        const TSelectionStatistics &f = column.Figures;
        table[0][col] = QString::number(f.Count);
        if (f.Count > 0) {
            // The mean and deviation get one decimal more than the column's values, so values with
            // 2 places give a mean such as 3.455.
            table[1][col] = FormatResultValue(f.Mean, f.Decimals + 1, DecimalSeparator);
            table[2][col] = FormatResultValue(f.Minimum, f.Decimals, DecimalSeparator);
            table[3][col] = FormatResultValue(f.Maximum, f.Decimals, DecimalSeparator);
        }
        if (f.Count > 1)
            table[4][col] = FormatResultValue(column.Deviation, f.Decimals + 1, DecimalSeparator);
        if (norms && column.OutsideNorm)
            table[5][col] = QString::number(*column.OutsideNorm);
    }
    return table;
}

QString SummaryClipboardText(const JournalCaptions &Captions, const QList<QStringList> &Table)
{
    QStringList lines;
    // Fields run from the label column to the last value column, so column 0 is left out; missing
    // cells become empty fields.
    const auto line = [](const QStringList &Cells) {
        QStringList fields;
        for (int col = kLabelColumn; col <= kLastValueColumn; ++col)
            fields << (col < Cells.size() ? Cells[col] : QString());
        return fields.join(u'\t');
    };
    QStringList captions(Captions.begin(), Captions.end());
    captions[kLabelColumn] = ProgramTexts::sSummaryFigure();
    lines << line(captions);
    for (const QStringList &row : Table)
        lines << line(row);
    // Every line ends with CRLF, the last one included.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
