/*
 * Keeps a lower bound, an upper bound or both for each value column and judges a cell's text
 * against them. It also gives the preset norms for raw cow milk and reads and writes a bound as
 * text. A column outside the value range reads as having no norm, and setting one there is
 * ignored.
 */
#include "app/results/QualityNorms.h"

#include "app/results/SelectionStatistics.h"

#include <QLocale>

#include <algorithm>

bool TQualityNorms::IsEmpty() const
{
    // Empty means no column has any bound set.
    return std::none_of(FNorms.begin(), FNorms.end(), [](const TNorm &Norm) { return Norm.IsSet(); });
}

TNorm TQualityNorms::Norm(int Column) const
{
    return IsValueColumn(Column) ? FNorms[size_t(Column)] : TNorm{};
}

void TQualityNorms::SetNorm(int Column, const TNorm &Norm)
{
    if (IsValueColumn(Column))
        FNorms[size_t(Column)] = Norm;
}

TNormVerdict TQualityNorms::Judge(int Column, const QString &Text, QChar DecimalSeparator) const
{
    const TNorm norm = Norm(Column);
    if (!norm.IsSet())
        return TNormVerdict::NotJudged;
    const std::optional<TCellNumber> number = ParseCellNumber(Text, DecimalSeparator);
    // A blank or non-numeric cell is NotJudged: it neither passes nor breaks the norm.
    if (!number)
        return TNormVerdict::NotJudged;
    // Cell and bound both read as double, so a cell showing the bound's
    // digits equals it exactly.
    const double value = double(number->Value);
    // Both bounds are inclusive, so a value equal to a bound is Within, and the lower bound is
    // checked first.
    if (norm.Lower && value < *norm.Lower)
        return TNormVerdict::Below;
    if (norm.Upper && value > *norm.Upper)
        return TNormVerdict::Above;
    return TNormVerdict::Within;
}

TQualityNorms RawCowMilkNorms()
{
    TQualityNorms norms;
    norms.SetNorm(6, {2.8, std::nullopt});    // "Жир"
    norms.SetNorm(7, {8.2, std::nullopt});    // "СОМО"
    norms.SetNorm(8, {1027.0, std::nullopt}); // "Плотность"
    norms.SetNorm(9, {2.8, std::nullopt});    // "Белок"
    // The freezing point has only an upper bound: a value above -0.520, such as -0.510, is Above.
    norms.SetNorm(TQualityNorms::FreezingPointColumn, {std::nullopt, -0.520});
    return norms;
}

std::optional<double> ParseBound(const QString &Text, QChar DecimalSeparator)
{
    QString text = Text.trimmed();
    // A leading Unicode minus (U+2212) is replaced so that the parser reads it as a sign.
    if (text.startsWith(u'\u2212'))
        text[0] = u'-';
    // The given separator is tried first, then a point, so "2.8" is read when the reading with the
    // desktop's comma fails.
    for (QChar separator : {DecimalSeparator, QChar(u'.')}) {
        // No exponent: a bound is typed as a plain decimal.
        if (text.contains(u'e', Qt::CaseInsensitive))
            return std::nullopt;
        if (const std::optional<TCellNumber> number = ParseCellNumber(text, separator))
            return double(number->Value);
    }
    return std::nullopt;
}

QString FormatBound(double Bound, QChar DecimalSeparator)
{
    // Fifteen significant digits in 'g' form give short text for usual bounds, e.g. 1027 gives
    // "1027" and 2.8 gives "2.8"; only a bound that 'g' puts in exponent form is written in fixed
    // form with 6 places.
    QString text = QString::number(Bound, 'g', 15);
    if (text.contains(u'e', Qt::CaseInsensitive))
        text = QString::number(Bound, 'f', 6);
    text.replace(u'.', DecimalSeparator);
    return text;
}
