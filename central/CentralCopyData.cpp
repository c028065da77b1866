/*
 * Builds one byte buffer in PostgreSQL's binary COPY format. The constructor writes the header,
 * each row starts with its field count, each field with its byte length (-1 for NULL), and End
 * appends the trailer. Every number goes out big-endian through Put. An array field's total length
 * is worked out before anything is written, then come the array header and each element as a
 * length-prefixed field. AddCentralResultRow writes a result in the column order of the sender's
 * COPY statements, so BeginRow's count must match the writers that follow it.
 */
#include "central/CentralCopyData.h"

#include <array>
#include <bit>
#include <type_traits>

namespace {

// The element types' object ids, as the server's catalog has them.
constexpr quint32 kBoolOid = 16;
constexpr quint32 kByteaOid = 17;
constexpr quint32 kTextOid = 25;
constexpr quint32 kFloat8Oid = 701;

// PostgreSQL counts time in microseconds from 2000-01-01 00:00 UTC.
constexpr qint64 kPostgresEpochMs = 946'684'800'000;

} // namespace

template <typename TInt>
void TCentralCopyData::Put(TInt Value)
{
    // The most significant byte goes first whatever the host's byte order. Shifting through the
    // unsigned type keeps negative values well defined: Put<qint16>(-1) appends 0xFF 0xFF.
    for (int shift = 8 * int(sizeof(TInt) - 1); shift >= 0; shift -= 8)
        FData.append(char((std::make_unsigned_t<TInt>(Value) >> shift) & 0xFF));
}

TCentralCopyData::TCentralCopyData()
{
    // The explicit length of 11 keeps the embedded NUL, where a plain C-string append would stop.
    FData.append("PGCOPY\n\377\r\n\0", 11);
    Put<qint32>(0); // flags
    Put<qint32>(0); // header extension
}

void TCentralCopyData::BeginRow(int Fields)
{
    Put<qint16>(qint16(Fields));
}

void TCentralCopyData::Field(qint32 Length)
{
    Put<qint32>(Length);
}

void TCentralCopyData::Null()
{
    Field(-1);
}

void TCentralCopyData::Int2(int Value)
{
    Field(2);
    Put<qint16>(qint16(Value));
}

void TCentralCopyData::Int4(qint32 Value)
{
    Field(4);
    Put<qint32>(Value);
}

void TCentralCopyData::Int8(qint64 Value)
{
    Field(8);
    Put<qint64>(Value);
}

void TCentralCopyData::Bytes(QByteArrayView Value)
{
    Field(qint32(Value.size()));
    FData.append(Value);
}

void TCentralCopyData::Text(const QString &Value)
{
    Bytes(Value.toUtf8());
}

void TCentralCopyData::Uuid(const QUuid &Value)
{
    Bytes(Value.toRfc4122());
}

void TCentralCopyData::Timestamp(const QDateTime &Value)
{
    // For 2000-01-01T00:00:01Z this gives (946'684'801'000 - 946'684'800'000) * 1000 = 1'000'000
    // microseconds. Precision stops at milliseconds.
    Int8((Value.toMSecsSinceEpoch() - kPostgresEpochMs) * 1000);
}

void TCentralCopyData::Interval(qint64 Seconds)
{
    Field(16);
    // An interval is microseconds, then days, then months. An offset of +3600 seconds becomes
    // 3'600'000'000 microseconds with both of the others 0.
    Put<qint64>(Seconds * 1'000'000);
    Put<qint32>(0); // days
    Put<qint32>(0); // months
}

void TCentralCopyData::ArrayHeader(qsizetype Count, bool HasNull, quint32 ElementType)
{
    // An empty array has zero dimensions and writes only these three integers (12 bytes). A
    // non-empty one adds its size and lower bound (8 bytes), which is why every length below adds
    // 8 only when there are values.
    Put<qint32>(Count == 0 ? 0 : 1);
    Put<qint32>(HasNull ? 1 : 0);
    Put<quint32>(ElementType);
    if (Count > 0) {
        Put<qint32>(qint32(Count));
        Put<qint32>(1); // lower bound
    }
}

void TCentralCopyData::BytesArray(std::span<const QByteArray> Values)
{
    // Two 8-byte values give 12 + 8 + 2 * (4 + 8) = 44. This must equal exactly what ArrayHeader
    // and Bytes write next.
    qsizetype length = 12 + (Values.empty() ? 0 : 8);
    for (const QByteArray &value : Values)
        length += 4 + value.size();
    Field(qint32(length));
    ArrayHeader(qsizetype(Values.size()), false, kByteaOid);
    for (const QByteArray &value : Values)
        Bytes(value);
}

void TCentralCopyData::Float8Array(std::span<const std::optional<double>> Values)
{
    bool hasNull = false;
    qsizetype length = 12 + (Values.empty() ? 0 : 8);
    for (const std::optional<double> &value : Values) {
        // A NULL element costs only its 4-byte length of -1.
        length += 4 + (value ? 8 : 0);
        hasNull = hasNull || !value;
    }
    Field(qint32(length));
    ArrayHeader(qsizetype(Values.size()), hasNull, kFloat8Oid);
    for (const std::optional<double> &value : Values) {
        if (value)
            Int8(qint64(std::bit_cast<quint64>(*value)));
        else
            Null();
    }
}

void TCentralCopyData::BoolArray(std::span<const bool> Values)
{
    // Each bool element is a 4-byte length plus one byte.
    Field(qint32(12 + (Values.empty() ? 0 : 8) + 5 * qsizetype(Values.size())));
    ArrayHeader(qsizetype(Values.size()), false, kBoolOid);
    for (const bool value : Values) {
        Field(1);
        FData.append(char(value ? 1 : 0));
    }
}

void TCentralCopyData::TextArray(const QStringList &Values)
{
    // Each string is encoded once, so the length counted and the bytes written come from the same
    // data.
    QList<QByteArray> texts;
    for (const QString &value : Values)
        texts << value.toUtf8();
    qsizetype length = 12 + (texts.isEmpty() ? 0 : 8);
    for (const QByteArray &text : texts)
        length += 4 + text.size();
    Field(qint32(length));
    ArrayHeader(texts.size(), false, kTextOid);
    for (const QByteArray &text : texts)
        Bytes(text);
}

void TCentralCopyData::End()
{
    Put<qint16>(-1);
}

void AddCentralResultRow(TCentralCopyData &Copy, const TCentralResult &Result, const std::optional<QUuid> &Station)
{
    // Fixed-size arrays that are filled only up to ValueCount; first(count) then hands on just the
    // result's own values.
    std::array<QByteArray, kCentralMaxValues> bytes;
    std::array<std::optional<double>, kCentralMaxValues> numbers;
    std::array<bool, kCentralMaxValues> decoded{};
    for (int i = 0; i < Result.ValueCount; ++i) {
        const TCentralValue &value = Result.Values[size_t(i)];
        bytes[size_t(i)] = QByteArray(reinterpret_cast<const char *>(value.Raw.data()), qsizetype(value.Raw.size()));
        numbers[size_t(i)] = value.Decoded;
        decoded[size_t(i)] = value.Decoded.has_value();
    }
    const size_t count = size_t(Result.ValueCount);
    // The 16-field form puts the station's uuid first, which matches the column list of a COPY
    // straight into the partition.
    Copy.BeginRow(Station ? 16 : 15);
    if (Station)
        Copy.Uuid(*Station);
    Copy.Int8(Result.Seq);
    Copy.Timestamp(Result.EnteredAt);
    // The UTC offset travels as an interval of seconds next to the instant, so the station's local
    // time can be rebuilt.
    Copy.Interval(Result.EnteredAt.offsetFromUtc());
    Copy.Int4(Result.DevNumber);
    Copy.Int4(Result.Status);
    Copy.Int2(Result.GroupNumber);
    Copy.Int2(Result.ValueCount);
    Copy.BytesArray(std::span(bytes).first(count));
    Copy.Float8Array(std::span(numbers).first(count));
    Copy.BoolArray(std::span(decoded).first(count));
    Copy.TextArray(Result.JournalTexts);
    Copy.Bytes(Result.RawReply);
    Copy.Text(Result.JournalFileName);
    Copy.Int4(Result.JournalRow);
    // A result with an empty hash gets one computed here, so the server always stores a hash to
    // compare against.
    Copy.Bytes(Result.ContentHash.isEmpty() ? CentralContentHash(Result) : Result.ContentHash);
}
