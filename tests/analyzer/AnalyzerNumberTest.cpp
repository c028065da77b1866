/*
 * Checks the analyzer's number conversions: the eight-byte FP8 field to a 32-bit word, the word to
 * long double and to the six-byte TReal6, and the encoders back. A parameterized table drives
 * decoding, each row passing through every path that must agree on one value; plain tests cover
 * TReal6 bytes, round trips, zero exponent bytes and encoders inverting decoders.
 */
#include "analyzer/AnalyzerNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One table row: a field with the word and value it must decode to, or the exact text of the
// EConvertError it must raise.
struct FP8Case {
    const char *name;
    TFP8Field field;
    uint32_t word;
    long double value; // ignored when error is set
    const char *error; // expected EConvertError text, or nullptr
};

// As the rows show, each byte carries one hex digit of the word in its low nibble, least
// significant first: One has 4 in the sixth byte, giving 0x00400000. High nibbles are ignored, and
// a byte below 0x7F is refused with kInvalidFP8Text before the word itself is judged.
const FP8Case kFP8Cases[] = {
    {"One", {0x80, 0x80, 0x80, 0x80, 0x80, 0x84, 0x80, 0x80}, 0x00400000, 1.0L, nullptr},
    {"Three", {0x80, 0x80, 0x80, 0x80, 0x80, 0x86, 0x81, 0x80}, 0x01600000, 3.0L, nullptr},
    {"FatOf345", {0x86, 0x86, 0x86, 0x86, 0x8E, 0x86, 0x81, 0x80}, 0x016E6666, 3.44999980926513671875L, nullptr},
    {"MinusThreeQuarters", {0x80, 0x80, 0x80, 0x80, 0x80, 0x8E, 0x8F, 0x8F}, 0xFFE00000, -0.75L, nullptr},
    {"Zero", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 0, 0.0L, nullptr},
    {"ExponentPlus127IsZero", {0x80, 0x80, 0x80, 0x80, 0x80, 0x84, 0x8F, 0x87}, 0x7F400000, 0.0L, nullptr},
    {"All7F", {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}, 0xFFFFFFFF, -0.99999988079071044921875L, nullptr},
    {"NoIntegerBit", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x80}, 0x01000000, 0, kInvalidFPText},
    {"ByteBelow7F", {0x80, 0x80, 0x80, 0x80, 0x80, 0x7E, 0x80, 0x80}, 0, 0, kInvalidFP8Text},
    // Further edge cases of the format.
    {"ZeroDigitsUnderAnyHighNibbles", {0xF0, 0xA0, 0x90, 0xB0, 0xC0, 0xF0, 0xE0, 0xD0}, 0, 0.0L, nullptr},
    {"HighNibblesIgnored", {0xF0, 0xA0, 0x90, 0xB0, 0xC0, 0xF4, 0xE0, 0xD0}, 0x00400000, 1.0L, nullptr},
    {"SignOnlyIsMalformed", {0x80, 0x80, 0x80, 0x80, 0x80, 0x88, 0x80, 0x80}, 0x00800000, 0, kInvalidFPText},
    {"ExponentPlus127NegativeIsZero", {0x8F, 0x80, 0x80, 0x80, 0x80, 0x8C, 0x8F, 0x87}, 0x7FC0000F, 0.0L, nullptr},
    {"SmallestMagnitude",
     {0x80, 0x80, 0x80, 0x80, 0x80, 0x84, 0x80, 0x88},
     0x80400000,
     std::ldexp(1.0L, -128),
     nullptr},
    {"LargestMagnitude",
     {0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x87, 0x8E, 0x87},
     0x7E7FFFFF,
     std::ldexp(static_cast<long double>(0x7FFFFF), 126 - 22),
     nullptr},
    {"LastByteBelow7F", {0x80, 0x80, 0x80, 0x80, 0x80, 0x84, 0x80, 0x00}, 0, 0, kInvalidFP8Text},
    // The range test comes first even when the digits also spell a bad word.
    {"RangeTestBeforeWordTest", {0x7E, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x80}, 0, 0, kInvalidFP8Text},
};

class FP8DecodeTest : public ::testing::TestWithParam<FP8Case> {};

TEST_P(FP8DecodeTest, DecodesOrRejects)
{
    const FP8Case &c = GetParam();
    // Error rows check only the raised text; reaching FAIL means FP8ToFloat returned normally.
    if (c.error) {
        try {
            FP8ToFloat(c.field);
            FAIL() << "no error raised";
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        return;
    }
    // Every path must land on exactly the same value, hence equality rather than a tolerance.
    EXPECT_EQ(FP8ToFP(c.field), c.word);
    const long double v = FP8ToFloat(c.field);
    EXPECT_EQ(v, c.value);
    // Zero rows include a word with its sign set, ExponentPlus127NegativeIsZero, which must still
    // come out as +0.
    EXPECT_FALSE(std::signbit(v) && v == 0) << "zero must come out positive";
    // The same number through TReal6 and a double, both exact.
    EXPECT_EQ(FPToReal6(c.word).ToFloat(), c.value);
    EXPECT_EQ(static_cast<long double>(FPToReal6(c.word).ToDouble()), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, FP8DecodeTest, ::testing::ValuesIn(kFP8Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FPConvert, Real6BytesOfDecodedValues)
{
    // 1.0: exponent 129, empty fraction, sign clear.
    EXPECT_EQ(FPToReal6(0x00400000).Bytes, (std::array<uint8_t, 6>{0x81, 0, 0, 0, 0, 0}));
    // -0.75: E = -1 -> 128; fraction 0x200000 << 17 = bit 38; sign in bit 39.
    EXPECT_EQ(FPToReal6(0xFFE00000).Bytes, (std::array<uint8_t, 6>{0x80, 0, 0, 0, 0, 0xC0}));
    // Zero and E = +127 both have the zero exponent byte.
    EXPECT_EQ(FPToReal6(0).Bytes[0], 0);
    // 1.0 has exponent 0 and byte 129, so an exponent of +127 would need 256 and lands on byte 0,
    // which TReal6 reads as zero; this is why ExponentPlus127IsZero decodes to 0.
    EXPECT_EQ(FPToReal6(0x7F400000).Bytes[0], 0);
}

TEST(FPConvert, Real6RoundTripsEveryKindOfValue)
{
    // Integers, the float-exact 3.45, decimals with no exact binary form such as 0.1 and -0.52,
    // and both ends of the exponent range.
    const long double values[] = {1.0L,
                                  -1.0L,
                                  20.0L,
                                  1028.0L,
                                  3.44999980926513671875L,
                                  -0.52L,
                                  0.1L,
                                  std::ldexp(1.0L, -128),
                                  std::ldexp(1.0L, 126) * 1.5L};
    for (long double v : values) {
        const TReal6 r = TReal6::FromFloat(v);
        const long double back = r.ToFloat();
        // Exact for anything with at most 40 significant bits, within half
        // a unit of the 39-bit fraction otherwise.
        EXPECT_NEAR(static_cast<double>(back), static_cast<double>(v), std::fabs(static_cast<double>(v)) * 0x1p-40)
            << static_cast<double>(v);
        // Encoding the decoded value again must give identical bytes, so rounding settles after
        // one pass.
        EXPECT_EQ(TReal6::FromFloat(back), r);
    }
    EXPECT_EQ(TReal6::FromFloat(3.44999980926513671875L), FPToReal6(0x016E6666));
    // Negative zero encodes as the all-zero TReal6, with no sign bit.
    EXPECT_EQ(TReal6::FromFloat(-0.0L), TReal6{});
    // 2^-130 lies below the smallest value, 2^-128, and is flushed to zero rather than thrown.
    EXPECT_EQ(TReal6::FromFloat(std::ldexp(1.0L, -130)), TReal6{}) << "underflow is zero";
    // 2^127 lies past the largest exponent and throws, as do NaN and infinity.
    EXPECT_THROW(TReal6::FromFloat(std::ldexp(1.0L, 127)), std::range_error);
    EXPECT_THROW(TReal6::FromFloat(NAN), std::range_error);
    EXPECT_THROW(TReal6::FromFloat(INFINITY), std::range_error);
}

TEST(FPConvert, Real6ZeroExponentIgnoresOtherBytes)
{
    // Whatever follows a zero exponent byte is ignored, and the result is +0.
    TReal6 r;
    r.Bytes = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(r.ToFloat(), 0.0L);
    EXPECT_FALSE(std::signbit(r.ToFloat()));
}

TEST(FPConvert, EncoderInvertsDecoder)
{
    const uint32_t words[] = {0x00400000, 0x01600000, 0x016E6666, 0xFFE00000, 0x80400000, 0x7E7FFFFF, 0x0A404000};
    for (uint32_t w : words) {
        // Each word must survive word to long double to word, and word to FP8 to word, unchanged.
        EXPECT_EQ(FloatToFP(FPToFloat(w)), w) << std::hex << w;
        EXPECT_EQ(FP8ToFP(FPToFP8(w)), w) << std::hex << w;
    }
    EXPECT_EQ(FloatToFP(0.0L), 0u);
    // The analyzer's 3.45 is the nearest word to 3.45, the one of the sample reply.
    EXPECT_EQ(FloatToFP(3.45L), 0x016E6666u);
    EXPECT_EQ(FloatToFP8(1.0L), (TFP8Field{0x80, 0x80, 0x80, 0x80, 0x80, 0x84, 0x80, 0x80}));
    // Only the high nibble of the second argument, F, shows in each byte; the digits fill the low
    // nibbles as before.
    EXPECT_EQ(FPToFP8(0x00400000, 0xF7), (TFP8Field{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF4, 0xF0, 0xF0}));
    // Rounding that carries into the exponent: just below 2.0 rounds up to it.
    EXPECT_EQ(FloatToFP(2.0L - std::ldexp(1.0L, -30)), 0x01400000u);
    // Like TReal6, the word has no room for 2^127, and NaN has no word at all.
    EXPECT_THROW(FloatToFP(std::ldexp(1.0L, 127)), std::range_error);
    EXPECT_THROW(FloatToFP(NAN), std::range_error);
}

} // namespace
