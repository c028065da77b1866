#include "app/forwarding/OutboxRecords.h"

#include "analyzer/AnalyzerProtocol.h"
#include "analyzer/RecordTime.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <bit>
#include <span>

namespace {

// Little-endian integers and length-prefixed bytes: one form on every platform.
class THashInput {
public:
    template <typename T>
    void Integer(T Value)
    {
        const T little = qToLittleEndian(Value);
        FHash.addData(QByteArrayView(reinterpret_cast<const char *>(&little), sizeof little));
    }
    void Bytes(QByteArrayView Value)
    {
        Integer<quint32>(quint32(Value.size()));
        FHash.addData(Value);
    }
    void Text(const QString &Value) { Bytes(Value.toUtf8()); }
    QByteArray Result() const { return FHash.result(); }

private:
    QCryptographicHash FHash{QCryptographicHash::Sha256};
};

} // namespace

QByteArray OutboxContentHash(const TOutboxResult &Result)
{
    THashInput in;
    in.Bytes("nivara-result-1");
    in.Integer<qint64>(Result.EnteredAt.toMSecsSinceEpoch());
    in.Integer<qint32>(Result.EnteredAt.offsetFromUtc());
    in.Integer<quint16>(Result.DevNumber);
    in.Integer<quint16>(Result.Status);
    in.Integer<quint8>(Result.GroupNumber);
    in.Integer<qint32>(Result.ValueCount);
    in.Integer<quint32>(quint32(Result.Values.size()));
    for (const TOutboxValue &value : Result.Values) {
        in.Bytes(QByteArrayView(reinterpret_cast<const char *>(value.Raw.data()), qsizetype(value.Raw.size())));
        in.Integer<quint8>(value.Decoded ? 1 : 0);
        in.Integer<quint64>(value.Decoded ? std::bit_cast<quint64>(*value.Decoded) : 0);
    }
    in.Integer<quint32>(quint32(Result.JournalTexts.size()));
    for (const QString &text : Result.JournalTexts)
        in.Text(text);
    in.Bytes(Result.RawReply);
    in.Text(Result.JournalFileName);
    in.Integer<qint32>(Result.JournalRow);
    return in.Result();
}

TOutboxResult OutboxResultOf(const TMeasResult &State, const QByteArray &Reply, const QStringList &JournalTexts,
                             const QString &JournalFileName, int JournalRow)
{
    TOutboxResult result;
    const QDateTime local = DateTimeFromRecordTime(State.ResultTime);
    result.EnteredAt = local.toOffsetFromUtc(local.offsetFromUtc());
    result.DevNumber = State.DevNumber;
    result.Status = State.Status;
    result.GroupNumber = State.GroupNumber;
    result.ValueCount = State.ValueCount;
    result.JournalTexts = JournalTexts;
    result.RawReply = Reply;
    result.JournalFileName = JournalFileName;
    result.JournalRow = JournalRow;
    const auto bytes = std::span(reinterpret_cast<const uint8_t *>(Reply.constData()), size_t(Reply.size()));
    const int length = AnalyzerProtocol::ReplyLengthForValueCount(State.ValueCount); // 0: no reply has that count
    const bool whole = length != 0 && length == int(Reply.size());
    AnalyzerProtocol::TDecodedReply decoded;
    if (whole)
        decoded = AnalyzerProtocol::DecodeReply(bytes, State.ValueCount);
    for (int i = 0; i < State.ValueCount && i < AnalyzerProtocol::kMaxValues; ++i) {
        TOutboxValue value;
        if (whole) {
            const auto field = bytes.subspan(size_t(AnalyzerProtocol::ValueFieldOffset(State.ValueCount, i)), 8);
            std::copy(field.begin(), field.end(), value.Raw.begin());
        }
        // The number the journal shows; a field that did not decode shows zero there.
        if (!whole || !decoded.Malformed[size_t(i)])
            value.Decoded = State.Values[size_t(i)].ToDouble();
        result.Values.push_back(value);
    }
    return result;
}
