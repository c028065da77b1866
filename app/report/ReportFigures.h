#pragma once

// The figures of the dairy's report: for a period, per supplier (a result's
// current label) and per station, the deliveries, the mean, minimum and
// maximum of fat, protein, SNF, density and freezing point, and how many
// deliveries broke a norm; the whole period below. Every figure is an exact
// decimal of a value as the journal shows it (minimum and maximum with the
// column's places, the mean with one more, halves away from zero), so that
// the report, the central views read by SQL and a spreadsheet agree to the
// last digit whichever computed them. Qt Core only.

#include <QChar>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The measures the report shows, in its order.
inline constexpr int kReportMeasures = 5;
struct TReportMeasure {
    int ValueIndex;     // the result's value, from 0 (0 is the temperature)
    int Places;         // the journal's decimals for it
    const char *Column; // its column in the central view station_results
};
// Fat, protein, SNF, density, freezing point.
const TReportMeasure &ReportMeasure(int Measure);
// The journal's decimals for a result's value ValueIndex (0 to 11).
int ReportValuePlaces(int ValueIndex);

// A decimal as a whole number of units of ten to the power -Places.
struct TReportDecimal {
    qint64 Units = 0;
    int Places = 0;
    // With the given separator, e.g. "3,456".
    QString Text(QChar DecimalSeparator) const;
    double Value() const;
    bool operator==(const TReportDecimal &) const = default;
};
// "-12.345" with Places decimals (more are not expected, fewer are padded);
// nothing for what is not such a number.
std::optional<TReportDecimal> ParseReportDecimal(const QString &Text, int Places);
// A value as the journal shows it (FormatResultValue's rounding), in units
// of Places decimals; nothing when it is not finite or too large for one.
std::optional<qint64> ReportUnits(double Value, int Places);

struct TReportMeasureFigures {
    qint64 Count = 0; // deliveries with the value
    qint64 Sum = 0;   // in units of the measure's places
    qint64 Min = 0;
    qint64 Max = 0;
    void Add(qint64 Units);
    // Nothing when no delivery had the value.
    std::optional<TReportDecimal> Mean(int Places) const; // with Places + 1 decimals
    std::optional<TReportDecimal> Minimum(int Places) const;
    std::optional<TReportDecimal> Maximum(int Places) const;
    bool operator==(const TReportMeasureFigures &) const = default;
};

struct TReportFigures {
    QString Name; // the supplier's label or the station's name
    qint64 Deliveries = 0;
    std::array<TReportMeasureFigures, kReportMeasures> Measures{};
    qint64 NormBreaks = 0; // deliveries with at least one value outside its norm
    bool operator==(const TReportFigures &) const = default;
};

struct TDairyReport {
    std::vector<TReportFigures> Suppliers; // by label; "" for deliveries without one
    std::vector<TReportFigures> Stations;  // by name
    TReportFigures Total;
    bool operator==(const TDairyReport &) const = default;
};
