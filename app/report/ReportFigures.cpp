/*
 * Exact decimal arithmetic for the report: each value becomes whole units of ten to the minus its
 * places, read back from the journal's own formatting. Those units are summed, bounded and
 * averaged in integers. TReportMeasureFigures accumulates them and hands them out as
 * TReportDecimal for Text and Value.
 */
#include "app/report/ReportFigures.h"

#include "app/results/ResultEntry.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each entry holds a value index, its places and its view column; the names must match the columns
// the central report aggregates.
constexpr TReportMeasure kMeasures[kReportMeasures] = {
    {1, 2, "fat"}, {4, 2, "protein"}, {2, 2, "snf"}, {3, 2, "density"}, {10, 4, "freezing_point"},
};

qint64 PowerOfTen(int Places)
{
    qint64 power = 1;
    for (int i = 0; i < Places; ++i)
        power *= 10;
    return power;
}

// Numerator / Denominator rounded half away from zero.
qint64 DivideRounded(qint64 Numerator, qint64 Denominator)
{
    // Expects a positive Denominator: 25 / 10 leaves remainder 5, and since 2 · 5 ≥ 10 the
    // quotient 2 rounds up to 3; -25 / 10 rounds -2 down to -3.
    const qint64 quotient = Numerator / Denominator, remainder = Numerator % Denominator;
    if (2 * std::abs(remainder) >= Denominator)
        return quotient + (Numerator < 0 ? -1 : 1);
    return quotient;
}

} // namespace

const TReportMeasure &ReportMeasure(int Measure)
{
    return kMeasures[std::clamp(Measure, 0, kReportMeasures - 1)];
}

int ReportValuePlaces(int ValueIndex)
{
    // The freezing point, the value before the last of twelve, has four.
    return ValueIndex == 10 ? 4 : 2;
}

QString TReportDecimal::Text(QChar DecimalSeparator) const
{
    const qint64 power = PowerOfTen(Places);
    // The sign is written apart from the digits, so -5 units with 2 places reads "-0,05" and not
    // "0,05".
    const qint64 whole = std::abs(Units) / power, fraction = std::abs(Units) % power;
    QString text = QString::number(whole);
    if (Units < 0)
        text.prepend(QLatin1Char('-'));
    if (Places > 0)
        text += DecimalSeparator + QStringLiteral("%1").arg(fraction, Places, 10, QLatin1Char('0'));
    return text;
}

double TReportDecimal::Value() const
{
    return double(Units) / double(PowerOfTen(Places));
}

std::optional<TReportDecimal> ParseReportDecimal(const QString &Text, int Places)
{
    QStringView text = QStringView(Text).trimmed();
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text = text.mid(1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1).toString();
    // More decimals than Places, an empty whole part as in ".5", or more than fifteen whole digits
    // give nothing; "3.4567" with 3 places is refused.
    if (whole.isEmpty() || fraction.size() > Places || whole.size() > 15)
        return std::nullopt;
    // "12.3" with 3 places pads its fraction to "300", giving 12 · 1000 + 300 = 12300 units.
    fraction = fraction.leftJustified(Places, QLatin1Char('0'));
    bool wholeOk = false, fractionOk = Places == 0;
    const qint64 units =
        whole.toLongLong(&wholeOk) * PowerOfTen(Places) + (Places ? fraction.toLongLong(&fractionOk) : 0);
    if (!wholeOk || !fractionOk)
        return std::nullopt;
    return TReportDecimal{negative ? -units : units, Places};
}

std::optional<qint64> ReportUnits(double Value, int Places)
{
    if (!std::isfinite(Value) || std::abs(Value) >= 1e12)
        return std::nullopt;
    // Going through the journal's text makes the units the digits it shows, not the double's
    // binary value.
    const std::optional<TReportDecimal> decimal =
        ParseReportDecimal(FormatResultValue(Value, Places, QLatin1Char('.')), Places);
    if (!decimal)
        return std::nullopt;
    return decimal->Units;
}

void TReportMeasureFigures::Add(qint64 Units)
{
    Min = Count == 0 ? Units : std::min(Min, Units);
    Max = Count == 0 ? Units : std::max(Max, Units);
    Sum += Units;
    ++Count;
}

std::optional<TReportDecimal> TReportMeasureFigures::Mean(int Places) const
{
    if (Count == 0)
        return std::nullopt;
    // Ten times the sum over the count adds one decimal: 3.45 and 3.46 are 691 hundredths, and
    // 6910 / 2 = 3455, that is 3.455.
    return TReportDecimal{DivideRounded(Sum * 10, Count), Places + 1};
}

std::optional<TReportDecimal> TReportMeasureFigures::Minimum(int Places) const
{
    if (Count == 0)
        return std::nullopt;
    return TReportDecimal{Min, Places};
}

std::optional<TReportDecimal> TReportMeasureFigures::Maximum(int Places) const
{
    if (Count == 0)
        return std::nullopt;
    return TReportDecimal{Max, Places};
}
