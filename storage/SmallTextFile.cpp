/*
 * Decodes bytes into a TSmallTextFile and reads such files from disk under a byte limit.
 * ReadSmallTextFile opens with TRegularFileReader, refuses by the reported size first, then reads
 * into a buffer that may grow to one byte past the limit, so growth after the size was taken is
 * still caught. SmallTextOf picks the encoding, drops a trailing Ctrl+Z and scans the decoded text
 * for the first character text does not hold, counting lines as it goes.
 */
#include "storage/SmallTextFile.h"

#include "storage/Cp1251.h"
#include "storage/RegularFile.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace {

// Checked per UTF-16 unit after decoding: TAB, line feed, carriage return and form feed pass,
// while NUL, the other C0 codes and DEL fail.
bool NotTextCharacter(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') || c == 0x7F;
}

QString Decode(QByteArrayView Bytes, TSmallTextFile::TEncoding &Encoding)
{
    const auto decode = [&Bytes](QStringDecoder::Encoding encoding, qsizetype mark) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        return QString(decoder.decode(Bytes.sliced(mark)));
    };
    // A UTF-16 mark decides both the encoding and the byte order, FF FE meaning little-endian, and
    // its two bytes are left out of the text.
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        Encoding = TSmallTextFile::TEncoding::Utf16;
        return decode(Bytes.startsWith("\xFF") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, 2);
    }
    Encoding = TSmallTextFile::TEncoding::Utf8;
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return decode(QStringDecoder::Utf8, 3);
    // Without a mark, UTF-8 is tried on the whole input, and any error in it sends the same bytes
    // to Windows-1251 instead; empty input stays UTF-8 with empty text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(Bytes);
    if (!utf8.hasError())
        return text;
    Encoding = TSmallTextFile::TEncoding::Windows1251;
    return Cp1251::Decode(Bytes);
}

} // namespace

TSmallTextFile SmallTextOf(QByteArrayView Bytes)
{
    TSmallTextFile file;
    file.State = TSmallTextFile::TState::Text;
    file.Text = Decode(Bytes, file.Encoding);
    // Only one Ctrl+Z at the very end is dropped; one anywhere else fails the scan below as a
    // control character.
    if (file.Text.endsWith(QChar(0x1A)))
        file.Text.chop(1);
    qsizetype line = 1;
    for (const QChar c : std::as_const(file.Text)) {
        if (c == u'\n') {
            ++line;
        } else if (NotTextCharacter(c.unicode())) {
            file.State = TSmallTextFile::TState::NotText;
            file.BadLine = line;
            // Emptied so that a NotText result carries no partial content.
            file.Text.clear();
            break;
        }
    }
    return file;
}

TSmallTextFile ReadSmallTextFile(const QString &FileName, qint64 MaxBytes)
{
    TRegularFileReader reader;
    // Open returns false only for a missing file, and the default TSmallTextFile is Missing.
    if (!reader.Open(FileName))
        return {};
    TSmallTextFile tooLarge;
    tooLarge.State = TSmallTextFile::TState::TooLarge;
    if (reader.Size() > MaxBytes)
        return tooLarge;
    // Room for the size it had, and one byte more: a file that has grown
    // since gets more room, up to one byte beyond what is allowed.
    const qsizetype limit = qsizetype(MaxBytes) + 1;
    // Room starts at the reported size plus one: a file still 10 bytes long fills 10 of 11 bytes,
    // and the next read returns 0.
    QByteArray bytes(qsizetype(reader.Size()) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Doubling is capped at limit: with MaxBytes 100 and a reported 10, room goes 11, 22,
            // 44, 88, 101, and once all 101 bytes are filled the rest is never read.
            if (filled >= limit)
                break;
            bytes.resize(std::min(limit, filled * 2));
        }
        const qint64 n = reader.Read(bytes.data() + filled, bytes.size() - filled);
        if (n == 0)
            break;
        filled += qsizetype(n);
    }
    // More than MaxBytes read means the file grew past the limit after its size was checked.
    if (filled > MaxBytes)
        return tooLarge;
    bytes.truncate(filled);
    return SmallTextOf(bytes);
}
