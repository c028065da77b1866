#include "central/CentralCopyData.h"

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
    for (int shift = 8 * int(sizeof(TInt) - 1); shift >= 0; shift -= 8)
        FData.append(char((std::make_unsigned_t<TInt>(Value) >> shift) & 0xFF));
}

TCentralCopyData::TCentralCopyData()
{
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
    Int8((Value.toMSecsSinceEpoch() - kPostgresEpochMs) * 1000);
}

void TCentralCopyData::Interval(qint64 Seconds)
{
    Field(16);
    Put<qint64>(Seconds * 1'000'000);
    Put<qint32>(0); // days
    Put<qint32>(0); // months
}

void TCentralCopyData::ArrayHeader(qsizetype Count, bool HasNull, quint32 ElementType)
{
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
    Field(qint32(12 + (Values.empty() ? 0 : 8) + 5 * qsizetype(Values.size())));
    ArrayHeader(qsizetype(Values.size()), false, kBoolOid);
    for (const bool value : Values) {
        Field(1);
        FData.append(char(value ? 1 : 0));
    }
}

void TCentralCopyData::TextArray(const QStringList &Values)
{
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
