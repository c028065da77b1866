#pragma once

// Rows in PostgreSQL's binary COPY format, for sending many rows in one go:
// numbers, times and arrays travel as the server keeps them, so nothing is
// written out as text and read back (no escaping, no locale).

#include "central/CentralRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <span>

class TCentralCopyData {
public:
    TCentralCopyData(); // starts with the format's header

    void BeginRow(int Fields);
    void Null();
    void Int2(int Value);
    void Int4(qint32 Value);
    void Int8(qint64 Value);
    void Bytes(QByteArrayView Value); // bytea
    void Text(const QString &Value);  // text, in UTF-8 (the client encoding)
    void Uuid(const QUuid &Value);
    // A timestamptz (the instant) and an interval of OffsetSeconds (its UTC offset).
    void Timestamp(const QDateTime &Value);
    void Interval(qint64 Seconds);
    // One-dimensional arrays; an empty one has no dimension.
    void BytesArray(std::span<const QByteArray> Values);
    void Float8Array(std::span<const std::optional<double>> Values); // NULL for an empty optional
    void BoolArray(std::span<const bool> Values);
    void TextArray(const QStringList &Values);
    void End(); // the format's trailer

    QByteArray &Data() { return FData; }

private:
    void Field(qint32 Length);
    void ArrayHeader(qsizetype Count, bool HasNull, quint32 ElementType);
    template <typename TInt>
    void Put(TInt Value);

    QByteArray FData;
};

// A station's result as a row of nivara.results: with its station first (16
// fields) when it goes straight into the station's partition, without it
// (15) into a staging table. A result without its content hash gets it
// computed.
void AddCentralResultRow(TCentralCopyData &Copy, const TCentralResult &Result, const std::optional<QUuid> &Station);
