/*
 * Turns an analyzer result into the texts and marks of journal cells, and the device number field
 * into the poller's number. FormatResultValue writes the value through LongDoubleText in
 * scientific form with 9 significant digits and parses it with ParseScientific. It then writes
 * large values in scientific form and all others through RoundDecimalDigits. ResultCellTexts lays
 * out the date, time, group and values, and copies the value before the last into the freezing
 * point's column; UndecodedColumns maps the undecoded-value bits onto those same columns.
 * RoundHalfEven switches the floating-point rounding mode for one call and then restores it.
 */
#include "app/results/ResultEntry.h"

#include "analyzer/AnalyzerProtocol.h"
#include "app/results/DecimalRounding.h"
#include "journal/JournalModel.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

namespace {

// Scientific form puts one digit before the point, so the precision passed below is
// kSignificantDigits - 1.
constexpr int kSignificantDigits = 9;
constexpr int kFirstResultColumn = 2;                            // "Дата"
constexpr int kFreezingPointColumn = JournalModel::ColCount - 2; // "Т.замерзания"

} // namespace

QString FormatResultValue(long double Value, int Decimals, QChar DecimalSeparator)
{
    // NaN and infinities are written before to_chars is reached.
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // The value rounded to 9 significant digits: d.dddddddde±x, with a point
    // whatever the C library's locale; the separator is ours.
    const std::string written = LongDoubleText(Value, std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view text(written);
    const bool negative = !text.empty() && text.front() == '-';
    TDecimalDigits number = ParseScientific(text.substr(negative ? 1 : 0));
    // A zero mantissa gets exponent 0, so the rounding below yields "0" and no minus sign: -0.0
    // with 2 decimals prints "0,00".
    const bool zero = number.Mantissa.find_first_not_of('0') == std::string::npos;
    if (zero)
        number.Exponent = 0;

    const QString sign = negative && !zero ? QStringLiteral("-") : QString();
    // For 12345678901 the exponent is 10 and 11 > 9, so the result is "1,23456789E+10". Trailing
    // zeros go, so 1e10 gives "1E+10", and the exponent has at least two digits.
    if (number.Exponent + 1 > kSignificantDigits) {
        // Too many integer digits for fixed notation.
        std::string mantissa = number.Mantissa;
        while (mantissa.size() > 1 && mantissa.back() == '0')
            mantissa.pop_back();
        QString result = sign + QChar(mantissa[0]);
        if (mantissa.size() > 1)
            result += DecimalSeparator + QString::fromLatin1(mantissa.substr(1).c_str());
        return result + QStringLiteral("E+%1").arg(number.Exponent, 2, 10, QLatin1Char('0'));
    }

    // Fixed notation, those digits rounded to `Decimals` places.
    const TRoundedDecimal rounded = RoundDecimalDigits(number, Decimals);
    const std::string integerPart = rounded.Integer.empty() ? "0" : rounded.Integer;
    // The sign is left off when rounded.IsZero(), as for -0.001, whose digits round to an empty
    // integer part and "00".
    QString result = (rounded.IsZero() ? QString() : sign) + QString::fromLatin1(integerPart.c_str());
    if (Decimals > 0)
        result += DecimalSeparator + QString::fromLatin1(rounded.Fraction.c_str());
    return result;
}

QString LongTimeFormatWithoutZone(const QLocale &Locale)
{
    const QString format = Locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A quote starts or ends literal text, and a 't' inside quotes is kept.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            // A zone token of one to four letters: drop it with the blanks
            // before it, and the blanks after it when it stood first.
            while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
                ++i;
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
            if (result.isEmpty())
                while (i + 1 < format.size() && format[i + 1].isSpace())
                    ++i;
        } else {
            result += c;
        }
    }
    // A zone that stood in brackets leaves them empty.
    result.remove(QStringLiteral("()"));
    return result.trimmed();
}

QStringList ResultCellTexts(const TMeasResult &Result, const QLocale &Locale)
{
    const QDateTime when = DateTimeFromRecordTime(Result.ResultTime);
    // decimalPoint() is a string; only its first character is used, with '.' when it is empty.
    const QChar separator = Locale.decimalPoint().isEmpty() ? QLatin1Char('.') : Locale.decimalPoint().front();
    // count is capped at the size of Values, so indexing Values stays in range.
    const int count = std::min<int>(Result.ValueCount, int(Result.Values.size()));

    QStringList texts;
    texts << Locale.toString(when.date(), Locale.dateFormat(QLocale::ShortFormat))
          << Locale.toString(when.time(), LongTimeFormatWithoutZone(Locale)) << QString::number(Result.GroupNumber);
    for (int i = 0; i < count; ++i)
        texts << FormatResultValue(Result.Values[size_t(i)].ToFloat(), 2, separator);
    if (count > 7) {
        // Texts begin at column 2, so the slot is the column minus 2. The list is padded when the
        // values end before it, and the value before the last overwrites the slot with 4 decimals.
        const qsizetype slot = kFreezingPointColumn - kFirstResultColumn;
        while (texts.size() <= slot)
            texts << QString();
        texts[slot] = FormatResultValue(Result.Values[size_t(count - 2)].ToFloat(), 4, separator);
    }
    return texts;
}

quint32 UndecodedColumns(const TMeasResult &Result)
{
    // The count is capped at kMaxValues, the same as for the values decoded from a reply.
    const int count = std::min<int>(Result.ValueCount, AnalyzerProtocol::kMaxValues);
    const auto undecoded = [&Result](int Value) { return (Result.UndecodedValues >> Value) & 1u; };
    constexpr int firstValueColumn = kFirstResultColumn + 3; // after date, time and group
    quint32 columns = 0;
    for (int i = 0; i < count; ++i)
        if (undecoded(i))
            columns |= 1u << (firstValueColumn + i);
    // The freezing point's column shows the value before the last.
    if (count > 7) {
        // The mark that value i placed on this column is cleared, and the column takes the mark of
        // the value before the last, whose text it shows.
        columns &= ~(1u << kFreezingPointColumn);
        if (undecoded(count - 2))
            columns |= 1u << kFreezingPointColumn;
    }
    return columns;
}

quint32 UndecodedColumns(QByteArrayView Reply, int ValueCount)
{
    const int length = AnalyzerProtocol::ReplyLengthForValueCount(ValueCount); // 0 for a count no reply has
    // Only a reply of exactly the length for ValueCount values is decoded; anything else marks no
    // column.
    if (length == 0 || Reply.size() != length)
        return 0;
    const auto bytes = std::span(reinterpret_cast<const uint8_t *>(Reply.data()), size_t(Reply.size()));
    TMeasResult result;
    // A result holding only the count and the malformed bits is enough for the other overload.
    result.ValueCount = uint8_t(ValueCount);
    result.UndecodedValues = AnalyzerProtocol::DecodeReply(bytes, ValueCount).MalformedBits();
    return UndecodedColumns(result);
}

bool IsResultToEnter(const TMeasResult &Result)
{
    return Result.AckPending && !Result.Repeated && Result.GroupNumber != 0 &&
           (Result.Status & AnalyzerProtocol::kRejectStatusMask) == 0;
}

long double RoundHalfEven(long double Value)
{
    const int previous = std::fegetround();
    // nearbyint follows the current mode, so the mode is set to nearest (ties to even) and the
    // caller's mode is restored: 2.5 gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyint(Value);
    std::fesetround(previous);
    return rounded;
}

long double RoundDeviceNumber(long double Value)
{
    // A non-finite value becomes 0, so fmod below always gets a finite number.
    return std::isfinite(Value) ? RoundHalfEven(Value) : 0;
}

uint16_t DeviceNumberFromValue(long double Value)
{
    // fmod keeps the dividend's sign, so a negative remainder is lifted by 65536: -1 gives 65535
    // and 70000 gives 4464.
    long double low = std::fmod(RoundDeviceNumber(Value), 65536.0L);
    if (low < 0)
        low += 65536.0L;
    return uint16_t(low);
}
