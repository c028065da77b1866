/*
 * Detects a journal file's encoding from its bytes and recodes UTF-8 or UTF-16 text to
 * Windows-1251. Detection checks byte-order marks first, then scans for valid UTF-8 with two
 * Cyrillic letters in a row, skipping ASCII runs eight bytes at a time. Recoding passes ASCII
 * through and maps each decoded character through Cp1251::ByteOf. Characters without a byte are
 * tallied in TJournalRecoding, and invalid UTF-8 bytes are copied unchanged.
 */
#include "journal/JournalEncoding.h"

#include "storage/Cp1251.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace {

bool Continuation(unsigned char Byte)
{
    // Continuation bytes are 10xxxxxx, i.e. 0x80..0xBF.
    return (Byte & 0xC0) == 0x80;
}

// The UTF-8 sequence at Bytes[i]: its length and code point, or 0 when the
// bytes there are no UTF-8 (or a sequence cut by the end: Cut then tells).
int Utf8Sequence(QByteArrayView Bytes, qsizetype i, char32_t &Code, bool &Cut)
{
    Cut = false;
    const auto lead = static_cast<unsigned char>(Bytes[i]);
    int length = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so they are excluded here; a lead of
    // 0xF5 or more would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        Code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        Code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        Code = lead & 0x07;
    } else {
        return 0;
    }
    const qsizetype size = Bytes.size();
    for (int k = 1; k < length; ++k) {
        // A sequence running past the end is reported as cut, not invalid, so a buffer that ends
        // mid-character still counts as UTF-8.
        if (i + k >= size) {
            Cut = true;
            return 0;
        }
        const auto next = static_cast<unsigned char>(Bytes[i + k]);
        if (!Continuation(next))
            return 0;
        // Each continuation adds 6 bits, e.g. D0 9F: (0x10 << 6) | 0x1F = 0x41F, Cyrillic П.
        Code = (Code << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are no UTF-8.
    if ((length == 3 && Code < 0x800) || (length == 4 && (Code < 0x10000 || Code > 0x10FFFF)) ||
        (Code >= 0xD800 && Code <= 0xDFFF))
        return 0;
    return length;
}

// Index of the first byte of 0x80 or more at or after i; 8 bytes a step, as
// journals are mostly digits and separators.
qsizetype NextHighByte(QByteArrayView Bytes, qsizetype i)
{
    const qsizetype size = Bytes.size();
    // Any byte of 0x80 or more sets a top bit under the mask; the byte-wise loop below then finds
    // which byte it is.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, Bytes.data() + i, 8);
        if (w & 0x8080808080808080ULL)
            break;
    }
    while (i < size && static_cast<unsigned char>(Bytes[i]) < 0x80)
        ++i;
    return i;
}

bool IsUtf8CyrillicText(QByteArrayView Bytes)
{
    bool previousCyrillic = false;
    bool twoInARow = false;
    const qsizetype size = Bytes.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype high = NextHighByte(Bytes, i);
        // ASCII between two letters breaks the pair: only adjacent Cyrillic characters count.
        if (high != i)
            previousCyrillic = false;
        if (high == size)
            break;
        i = high;
        char32_t code = 0;
        bool cut = false;
        const int length = Utf8Sequence(Bytes, i, code, cut);
        // A cut final sequence ends the scan with the verdict so far.
        if (cut)
            break;
        // Any invalid sequence rules out UTF-8 at once.
        if (length == 0)
            return false;
        // U+0400..U+04FF is the Cyrillic block.
        const bool cyrillic = code >= 0x400 && code <= 0x4FF;
        twoInARow = twoInARow || (cyrillic && previousCyrillic);
        previousCyrillic = cyrillic;
        i += length;
    }
    return twoInARow;
}

// Appends the character's byte, or '?' with a note in Recoding.
void AppendCharacter(QByteArray &Out, char32_t Code, TJournalRecoding &Recoding)
{
    if (const std::optional<char> byte = Cp1251::ByteOf(Code)) {
        Out.append(*byte);
        return;
    }
    Out.append('?');
    ++Recoding.Lacking;
    const QString character = QString::fromUcs4(&Code, 1);
    if (Recoding.LackingExamples.contains(character))
        return;
    // Up to kExamples distinct characters are kept; any further new one only sets OtherLacking.
    if (Recoding.LackingExamples.size() < TJournalRecoding::kExamples)
        Recoding.LackingExamples << character;
    else
        Recoding.OtherLacking = true;
}

QByteArray FromUtf8(QByteArrayView Bytes, TJournalRecoding &Recoding)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes = Bytes.sliced(3);
    QByteArray out;
    out.reserve(Bytes.size());
    const qsizetype size = Bytes.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype high = NextHighByte(Bytes, i);
        // The ASCII run before the high byte is copied as is; when high == i this appends nothing.
        out.append(Bytes.sliced(i, high - i));
        if (high == size)
            break;
        i = high;
        char32_t code = 0;
        bool cut = false;
        if (const int length = Utf8Sequence(Bytes, i, code, cut)) {
            AppendCharacter(out, code, Recoding);
            i += length;
        } else {
            out.append(Bytes[i]); // a Windows-1251 character among UTF-8 ones
            ++i;
        }
    }
    return out;
}

QByteArray FromUtf16(QByteArrayView Bytes, QStringDecoder::Encoding Encoding, TJournalRecoding &Recoding)
{
    QStringDecoder decoder(Encoding, QStringDecoder::Flag::Stateless);
    // sliced(2) skips the byte-order mark, which JournalEncodingOf required for UTF-16.
    const QString text = decoder.decode(Bytes.sliced(2));
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = text[i].unicode();
        // A surrogate pair becomes one code point, so an emoji counts as one lacking character; a
        // lone surrogate is passed on as its own code.
        if (QChar::isHighSurrogate(code) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        AppendCharacter(out, code, Recoding);
    }
    return out;
}

} // namespace

TJournalEncoding JournalEncodingOf(QByteArrayView Bytes)
{
    if (Bytes.startsWith("\xFF\xFE"))
        return TJournalEncoding::Utf16Le;
    if (Bytes.startsWith("\xFE\xFF"))
        return TJournalEncoding::Utf16Be;
    // UTF-8 needs either its mark or the Cyrillic pair; plain ASCII falls to Windows-1251, whose
    // bytes for it are the same.
    if (Bytes.startsWith("\xEF\xBB\xBF") || IsUtf8CyrillicText(Bytes))
        return TJournalEncoding::Utf8;
    return TJournalEncoding::Windows1251;
}

QByteArray ToWindows1251(QByteArray &&Bytes, TJournalEncoding Encoding, TJournalRecoding *Recoding)
{
    TJournalRecoding recoding;
    recoding.Encoding = Encoding;
    QByteArray out;
    switch (Encoding) {
    case TJournalEncoding::Windows1251: out = std::move(Bytes); break;
    case TJournalEncoding::Utf8: out = FromUtf8(Bytes, recoding); break;
    case TJournalEncoding::Utf16Le: out = FromUtf16(Bytes, QStringDecoder::Utf16LE, recoding); break;
    case TJournalEncoding::Utf16Be: out = FromUtf16(Bytes, QStringDecoder::Utf16BE, recoding); break;
    }
    if (Recoding)
        *Recoding = std::move(recoding);
    return out;
}
