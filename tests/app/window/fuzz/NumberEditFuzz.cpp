// Any format, text, selection and key: no crash, and the filter's answers
// stay within what the field may insert.

#include "app/window/NumberEdit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Splits each input into a value, an edit type, a key, a separator and text. The first eight bytes
// are copied into a double, byte 8 modulo 4 picks the type, bytes 9 and 10 form the key's UTF-16
// code, the low bit of byte 11 picks comma or point, and the rest is read as UTF-8. Inputs under
// twelve bytes are skipped. FormatValue and ReadFieldText only have to return. Bytes 9 and 10 are
// reused for a selection start in [0, length] and an end in [start, length]. FilterTypedKey must
// answer null, a digit, minus, the separator or code 8, 27 or 127, or the run aborts; a conversion
// error it throws counts as a pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 12)
        return 0;
    long double value;
    double seed;
    std::memcpy(&seed, data, sizeof seed);
    value = seed;
    const auto type = static_cast<TNumberEditType>(data[8] % 4);
    const QChar key(static_cast<char16_t>(data[9] | (data[10] << 8)));
    const QChar separator = data[11] & 1 ? QChar(u',') : QChar(u'.');
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 12), static_cast<qsizetype>(size - 12));

    numedit::FormatValue(value, text, separator);
    numedit::ReadFieldText(text, separator);

    const qsizetype start = text.isEmpty() ? 0 : data[9] % (text.size() + 1);
    const qsizetype end = start + (text.isEmpty() ? 0 : data[10] % (text.size() - start + 1));
    try {
        const QChar passed = numedit::FilterTypedKey(type, key, text, start, end, separator);
        const bool allowed = passed.isNull() || (passed >= u'0' && passed <= u'9') || passed == u'-' ||
                             passed == separator || passed == QChar(8) || passed == QChar(27) || passed == QChar(127);
        if (!allowed)
            std::abort();
    } catch (const ENumberEditConvertError &) {
    }
    return 0;
}
