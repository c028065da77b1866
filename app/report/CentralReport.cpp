/*
 * Computes the dairy's report on the server with one SQL statement and reads its rows into a
 * TDairyReport. CentralReportQuery builds the statement and a parameter list whose order must
 * match the placeholders: $1 and $2 are the period, $3 and $4 the filters, and $5 to $28 the
 * twelve values' bounds. CentralReport runs it and reads each row by fixed column positions, so
 * the SELECT list and that reader must change together.
 */
#include "app/report/CentralReport.h"

#include "central/CentralConnection.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// station_results' value columns in the analyzer's order.
constexpr const char *kValueColumns[12] = {"temperature",    "fat",           "snf",     "density", "protein",
                                           "added_water",    "gso",           "lactose", "salts",   "total_solids",
                                           "freezing_point", "homogenization"};

// An empty list becomes NULL, which the statement takes as no filter; otherwise it becomes a
// compact JSON array such as ["A","B"].
TCentralParam NamesParam(const QStringList &Names)
{
    if (Names.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(Names)).toJson(QJsonDocument::Compact));
}

// An unset bound becomes NULL, which coalesce turns into no break.
TCentralParam BoundParam(const std::optional<double> &Bound)
{
    if (!Bound)
        return std::nullopt;
    return FormatBound(*Bound, QLatin1Char('.'));
}

std::optional<TReportDecimal> Decimal(const TCentralRows &Rows, int Row, int Column, int Places)
{
    if (Rows.IsNull(Row, Column))
        return std::nullopt;
    return ParseReportDecimal(Rows.Text(Row, Column), Places);
}

} // namespace

TCentralReportQuery CentralReportQuery(const TReportRequest &Request)
{
    // A delivery breaks a norm when a value, as the journal shows it, is
    // outside its column's bounds; a bound not set is NULL and judges nothing.
    QStringList judged;
    // Column i compares with placeholders 5 + 2i and 6 + 2i: the temperature with $5 and $6, the
    // last value with $27 and $28. This is the order in which the bounds are pushed below.
    for (int i = 0; i < 12; ++i)
        judged << QStringLiteral("coalesce(%1 < $%2::numeric, false) OR coalesce(%1 > $%3::numeric, false)")
                      .arg(QLatin1String(kValueColumns[i]))
                      .arg(5 + 2 * i)
                      .arg(6 + 2 * i);
    QStringList measures;
    // Each measure adds four result columns, so measure m starts at column 5 + 4m and the breaks
    // count follows at column 25.
    for (int m = 0; m < kReportMeasures; ++m)
        measures << QStringLiteral("count(d.%1), sum(d.%1), min(d.%1), max(d.%1)")
                        .arg(QLatin1String(ReportMeasure(m).Column));
    TCentralReportQuery query;
    // grouping() is 0 for the column a set groups by, so each row is one supplier, one station or
    // the period's total. A missing label becomes "", so such deliveries group and filter as "".
    query.Sql = QStringLiteral("SELECT grouping(d.supplier), grouping(d.station), d.supplier, d.station, count(*), %1, "
                               "count(*) FILTER (WHERE d.breaks) "
                               "FROM (SELECT station, coalesce(label, '') AS supplier, fat, protein, snf, density, "
                               "freezing_point, (%2) AS breaks "
                               // OFFSET 0 keeps the view's rows whole, so that each
                               // value is rounded once a row, not again for every
                               // aggregate and bound that names it.
                               "FROM (SELECT * FROM nivara.station_results "
                               "WHERE entered_at >= to_timestamp($1::bigint / 1000.0) "
                               "AND entered_at < to_timestamp($2::bigint / 1000.0) "
                               "AND ($3::jsonb IS NULL OR station IN (SELECT jsonb_array_elements_text($3::jsonb))) "
                               "OFFSET 0) v) d "
                               "WHERE $4::jsonb IS NULL OR d.supplier IN (SELECT jsonb_array_elements_text($4::jsonb)) "
                               "GROUP BY GROUPING SETS ((d.supplier), (d.station), ())")
                    .arg(measures.join(QStringLiteral(", ")), judged.join(QStringLiteral(" OR ")));
    // The milliseconds become timestamps by dividing by 1000; the end is excluded.
    query.Params = {Request.Begin().toMSecsSinceEpoch(), Request.End().toMSecsSinceEpoch(),
                    NamesParam(Request.Stations), NamesParam(Request.Suppliers)};
    for (int i = 0; i < 12; ++i) {
        const TNorm norm = Request.Norms.Norm(TQualityNorms::FirstValueColumn + i);
        query.Params.push_back(BoundParam(norm.Lower));
        query.Params.push_back(BoundParam(norm.Upper));
    }
    return query;
}

TDairyReport CentralReport(TCentralConnection &Connection, const TReportRequest &Request)
{
    const TCentralReportQuery query = CentralReportQuery(Request);
    const TCentralRows rows = Connection.Exec(query.Sql, query.Params);
    TDairyReport report;
    for (int row = 0; row < rows.Count(); ++row) {
        const bool bySupplier = rows.Int(row, 0) == 0, byStation = rows.Int(row, 1) == 0;
        TReportFigures figures;
        figures.Name = bySupplier ? rows.Text(row, 2) : byStation ? rows.Text(row, 3) : QString();
        figures.Deliveries = rows.Int(row, 4);
        for (int m = 0; m < kReportMeasures; ++m) {
            const int column = 5 + 4 * m, places = ReportMeasure(m).Places;
            TReportMeasureFigures &measure = figures.Measures[size_t(m)];
            measure.Count = rows.Int(row, column);
            // With no values, sum, min and max are NULL and the figures stay at zero. A NULL or
            // unparsable cell below also reads as zero.
            if (measure.Count == 0)
                continue;
            measure.Sum = Decimal(rows, row, column + 1, places).value_or(TReportDecimal{}).Units;
            measure.Min = Decimal(rows, row, column + 2, places).value_or(TReportDecimal{}).Units;
            measure.Max = Decimal(rows, row, column + 3, places).value_or(TReportDecimal{}).Units;
        }
        figures.NormBreaks = rows.Int(row, 5 + 4 * kReportMeasures);
        // A total row over no deliveries leaves Total at its defaults.
        if (bySupplier)
            report.Suppliers.push_back(figures);
        else if (byStation)
            report.Stations.push_back(figures);
        else if (figures.Deliveries > 0)
            report.Total = figures;
    }
    // The statement has no ORDER BY; sorting by name gives the same order as the outbox tally's
    // maps.
    const auto byName = [](const TReportFigures &A, const TReportFigures &B) { return A.Name < B.Name; };
    std::sort(report.Suppliers.begin(), report.Suppliers.end(), byName);
    std::sort(report.Stations.begin(), report.Stations.end(), byName);
    return report;
}
