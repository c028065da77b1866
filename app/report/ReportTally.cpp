/*
 * Filters deliveries one by one against the request and turns each measured value into the
 * journal's units. It judges the values against the norms, then adds the delivery to three
 * tallies: its supplier's, its station's and the total. Report copies them out, with supplier and
 * station rows ordered by name.
 */
#include "app/report/ReportTally.h"

#include "app/results/ResultEntry.h"

namespace {

void Count(TReportFigures &Figures, const std::array<std::optional<qint64>, kReportMeasures> &Units, bool Breaks)
{
    ++Figures.Deliveries;
    for (int m = 0; m < kReportMeasures; ++m)
        if (Units[size_t(m)])
            Figures.Measures[size_t(m)].Add(*Units[size_t(m)]);
    Figures.NormBreaks += Breaks;
}

std::vector<TReportFigures> InOrder(const std::map<QString, TReportFigures> &ByName)
{
    std::vector<TReportFigures> figures;
    // The map iterates in name order, so the rows come out sorted without a sort.
    for (const auto &[name, entry] : ByName)
        figures.push_back(entry);
    return figures;
}

} // namespace

TReportTally::TReportTally(TReportRequest Request) : FRequest(std::move(Request)) {}

void TReportTally::Add(const TReportDelivery &Delivery)
{
    // The period is half-open: a delivery at the midnight after To is left out.
    if (Delivery.EnteredAt < FRequest.Begin() || Delivery.EnteredAt >= FRequest.End())
        return;
    if (!FRequest.Stations.isEmpty() && !FRequest.Stations.contains(Delivery.Station))
        return;
    if (!FRequest.Suppliers.isEmpty() && !FRequest.Suppliers.contains(Delivery.Supplier))
        return;
    std::array<std::optional<qint64>, kReportMeasures> units;
    for (int m = 0; m < kReportMeasures; ++m) {
        const TReportMeasure &measure = ReportMeasure(m);
        // A value that is missing, not finite or too large leaves its measure uncounted; the
        // delivery itself still counts.
        if (const std::optional<double> value = Delivery.Values[size_t(measure.ValueIndex)])
            units[size_t(m)] = ReportUnits(*value, measure.Places);
    }
    // Judged as the journal judges its cells: the value as it shows it.
    bool breaks = false;
    // Judging stops at the first breaking value; each value is formatted with its own places, four
    // for the freezing point.
    for (int i = 0; i < int(Delivery.Values.size()) && !breaks; ++i)
        if (Delivery.Values[size_t(i)])
            breaks = FRequest.Norms.Breaks(
                TQualityNorms::FirstValueColumn + i,
                FormatResultValue(*Delivery.Values[size_t(i)], ReportValuePlaces(i), QLatin1Char('.')),
                QLatin1Char('.'));
    // operator[] creates a name's entry on its first delivery.
    TReportFigures &supplier = FSuppliers[Delivery.Supplier];
    supplier.Name = Delivery.Supplier;
    TReportFigures &station = FStations[Delivery.Station];
    station.Name = Delivery.Station;
    Count(supplier, units, breaks);
    Count(station, units, breaks);
    Count(FTotal, units, breaks);
}

TDairyReport TReportTally::Report() const
{
    TDairyReport report;
    report.Suppliers = InOrder(FSuppliers);
    report.Stations = InOrder(FStations);
    report.Total = FTotal;
    return report;
}
