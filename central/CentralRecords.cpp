/*
 * Computes the content hash of records by writing each into a canonical byte form and taking its
 * SHA-256. TCanonicalForm appends fixed-width big-endian integers and length-prefixed bytes. Each
 * record kind starts with its own tag, so a result and a label never produce the same form.
 */
#include "central/CentralRecords.h"

#include <QCryptographicHash>

#include <bit>

namespace {

// Big-endian fields, each variable-length one prefixed with its length.
class TCanonicalForm {
public:
    explicit TCanonicalForm(const char *Kind) { Bytes(Kind); }

    void Int(qint64 Value, int Size)
    {
        // Int(0x0102, 2) appends 0x01 0x02; any bytes above Size are dropped.
        for (int shift = 8 * (Size - 1); shift >= 0; shift -= 8)
            FForm.append(char((quint64(Value) >> shift) & 0xFF));
    }
    void Bytes(QByteArrayView Data)
    {
        Int(Data.size(), 4);
        FForm.append(Data);
    }
    void Text(const QString &Value) { Bytes(Value.toUtf8()); }
    void Time(const QDateTime &Value)
    {
        // The validity byte keeps an invalid time apart from a valid epoch-zero time with a zero
        // offset.
        Int(Value.isValid() ? 1 : 0, 1);
        Int(Value.isValid() ? Value.toMSecsSinceEpoch() : 0, 8);
        Int(Value.isValid() ? Value.offsetFromUtc() : 0, 4);
    }
    QByteArray Result() const { return QCryptographicHash::hash(FForm, QCryptographicHash::Sha256); }

private:
    QByteArray FForm;
};

} // namespace

QByteArray CentralContentHash(const TCentralResult &Result)
{
    TCanonicalForm form("nivara result 1");
    form.Time(Result.EnteredAt);
    form.Int(Result.DevNumber, 2);
    form.Int(Result.Status, 2);
    form.Int(Result.GroupNumber, 1);
    form.Int(Result.ValueCount, 4);
    for (int i = 0; i < Result.ValueCount && i < kCentralMaxValues; ++i) {
        const TCentralValue &value = Result.Values[size_t(i)];
        form.Bytes(QByteArrayView(value.Raw.data(), qsizetype(value.Raw.size())));
        form.Int(value.Decoded ? 1 : 0, 1);
        // An undecoded value writes flag 0 and eight zero bytes, so every value takes the same
        // width.
        form.Int(value.Decoded ? qint64(std::bit_cast<quint64>(*value.Decoded)) : 0, 8);
    }
    form.Int(Result.JournalTexts.size(), 4);
    for (const QString &text : Result.JournalTexts)
        form.Text(text);
    form.Bytes(Result.RawReply);
    form.Text(Result.JournalFileName);
    form.Int(Result.JournalRow, 4);
    return form.Result();
}

QByteArray CentralContentHash(const TCentralLabel &Label)
{
    TCanonicalForm form("nivara label 1");
    form.Int(Label.ResultSeq, 8);
    form.Text(Label.Label);
    form.Time(Label.TypedAt);
    return form.Result();
}
