// Windows-1251: every byte is one character and back; what the code page
// cannot hold is replaced in journal cells and refused for settings values.

#include "storage/Cp1251.h"
#include "tests/storage/Cp1251Reference.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Literals are read as UTF-8 bytes, so the expected text does not hang on the system's locale.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(Cp1251, EveryByteRoundTripsThroughText)
{
    QByteArray all;
    // All 256 byte values in order, so one decode and one encode cover the whole table.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1251::Decode(all);
    // One character per byte: no byte is dropped or merged.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Cp1251::Encode(text), all);
    // Each character gives one byte, for example П is cf, space 20, ё b8, № b9.
    EXPECT_EQ(Cp1251::Encode(U("Проба ё№")), QByteArray::fromHex("cff0eee1e020b8b9"));
    // What the code page cannot hold becomes one '?' per character.
    EXPECT_EQ(Cp1251::Encode(U("a😀b中")), "a?b?");
}

TEST(Cp1251, DefinedBytesAreTheSystemsCodePageAndTheUndefinedOneItsC1Control)
{
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString decoded = Cp1251::Decode(QByteArrayView(&byte, 1));
        ASSERT_EQ(decoded.size(), 1);
        // The reference has no character for 0x98, so here the code's own C1 control U+0098 is
        // expected.
        if (b == 0x98) {
            EXPECT_EQ(decoded.at(0).unicode(), 0x98);
        } else {
            const std::optional<QString> reference = ReferenceCp1251(byte);
            ASSERT_TRUE(reference.has_value()) << "the system has no Windows-1251";
            EXPECT_EQ(decoded, *reference) << "byte " << b;
        }
    }
    // A check that needs no system code page: А c0, я ff, Ё a8, ё b8, € 88.
    EXPECT_EQ(Cp1251::Decode("\xc0\xff\xa8\xb8\x88"), U("АяЁё€"));
}

TEST(Cp1251, StrictEncodingRefusesWhatTheCodePageCannotHold)
{
    struct Case {
        QString text;
        std::optional<QByteArray> bytes;
    };
    // Text that fits gives its bytes, U+0098 included; any character outside the code page, even
    // U+FFFD, gives nullopt instead of '?'.
    const Case cases[] = {
        {U(""), QByteArray()},
        {U("Новый1.txt"), QByteArray::fromHex("cdeee2fbe9312e747874")},
        {QString(QChar(0x98)), QByteArray("\x98")},
        {U("журнал-日本.txt"), std::nullopt},
        {U("a😀"), std::nullopt},
        {QString(QChar::ReplacementCharacter), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Cp1251::EncodeStrict(c.text), c.bytes) << c.text.toStdString();

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Strict encoding accepts every character that decoding produces, so the full table survives
    // unchanged.
    EXPECT_EQ(Cp1251::EncodeStrict(Cp1251::Decode(all)), all);
}

} // namespace
