/*
 * Turns a long double into decimal digit text and rounds that text, so rounding works on the
 * printed digits and not on the binary value. LongDoubleText writes the number through to_chars
 * with a point as separator, ParseScientific splits such a text into a digit string and an
 * exponent, and RoundDecimalDigits rounds those digits to a number of places. The three are meant
 * to be used in that order.
 */
#include "app/results/DecimalRounding.h"

#include <algorithm>
#include <charconv>

std::string LongDoubleText(long double Value, std::chars_format Format, int Precision)
{
    char buffer[128];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, Value, Format, Precision);
    // Every character of the text but the separator is a letter or digit
    // (of the number, "e", "inf", "nan") or a sign: whatever else stands
    // there, one or more bytes, is the separator.
    std::string text;
    bool inSeparator = false;
    for (const char *c = buffer; c < written.ptr; ++c) {
        // ORing with 0x20 turns ASCII capitals into lower case, so one range test covers "E",
        // "INF" and "NAN" in either case.
        const char lower = char(*c | 0x20);
        const bool own = (*c >= '0' && *c <= '9') || (lower >= 'a' && lower <= 'z') || *c == '-' || *c == '+';
        if (!own && !inSeparator)
            text += '.';
        else if (own)
            text += *c;
        // inSeparator marks a run of foreign bytes, so that the whole run yields a single point.
        inSeparator = !own;
    }
    return text;
}

TDecimalDigits ParseScientific(std::string_view Text)
{
    // Without an exponent, substr(0, npos) takes the whole text, e.g. "1.23456789e+02" gives
    // Mantissa "123456789" and Exponent 2.
    const std::size_t e = Text.find_first_of("eE");
    const std::string_view significand = Text.substr(0, e);
    TDecimalDigits number;
    for (const char c : significand)
        if (c != '.')
            number.Mantissa += c;
    if (e != std::string_view::npos) {
        // from_chars takes a minus but not a plus.
        std::string_view exponent = Text.substr(e + 1);
        if (!exponent.empty() && exponent.front() == '+')
            exponent.remove_prefix(1);
        // The result of from_chars is not checked: on bad exponent text Exponent keeps the value
        // it had.
        std::from_chars(exponent.data(), exponent.data() + exponent.size(), number.Exponent);
    }
    return number;
}

TRoundedDecimal RoundDecimalDigits(const TDecimalDigits &Number, int Places)
{
    // A negative Places counts as zero places.
    const std::size_t keep = std::size_t(std::max(Places, 0));
    const std::string &mantissa = Number.Mantissa;
    std::string integer, fraction;
    if (Number.Exponent >= 0) {
        // Exponent + 1 integer digits, padded with zeros when the mantissa is shorter: "123456789"
        // with Exponent 10 gives "12345678900" and no fraction.
        const std::size_t integerLength = std::size_t(Number.Exponent) + 1;
        integer = mantissa.substr(0, integerLength);
        integer.append(integerLength - integer.size(), '0');
        if (integerLength < mantissa.size())
            fraction = mantissa.substr(integerLength);
    } else if (-(Number.Exponent + 1) > int(keep)) {
        // Even the first digit lies beyond the one that decides the rounding.
        return {std::string(), std::string(keep, '0')};
    } else {
        // Leading zeros put the mantissa at its place after the point: Exponent -3 prepends "00",
        // i.e. 0.00123…
        fraction = std::string(std::size_t(-(Number.Exponent + 1)), '0') + mantissa;
    }

    // Only the digit just past the kept places decides, so halves round up the magnitude; with
    // keep 2, "456" rounds up on the '6'.
    bool carry = fraction.size() > keep && fraction[keep] >= '5';
    fraction.resize(keep, '0');
    std::string digits = integer + fraction;
    // A carry runs left through nines: integer "9" and fraction "99" become "000" with a carry,
    // then "1000".
    for (auto it = digits.rbegin(); carry && it != digits.rend(); ++it) {
        carry = *it == '9';
        *it = carry ? '0' : char(*it + 1);
    }
    if (carry)
        digits.insert(digits.begin(), '1');

    TRoundedDecimal rounded;
    // The split counts keep digits from the right, so a '1' inserted by the carry joins the
    // integer part.
    rounded.Integer = digits.substr(0, digits.size() - keep);
    rounded.Fraction = digits.substr(digits.size() - keep);
    // An integer part of only zeros becomes empty here.
    rounded.Integer.erase(0, rounded.Integer.find_first_not_of('0'));
    return rounded;
}
