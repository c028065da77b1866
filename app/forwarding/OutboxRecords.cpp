/*
 * Builds the central record of one accepted result from the poller's state, the raw reply and the
 * journal row. The reply is decoded again only when its length is exactly the protocol's length
 * for the state's value count. In that case each value also keeps its 8 raw bytes, and a malformed
 * field leaves its number unset.
 */
#include "app/forwarding/OutboxRecords.h"

#include "analyzer/AnalyzerProtocol.h"
#include "analyzer/RecordTime.h"

#include <algorithm>
#include <span>

static_assert(AnalyzerProtocol::kMaxValues == kCentralMaxValues, "a result's values all reach the server");

TCentralResult OutboxResultOf(const TMeasResult &State, const QByteArray &Reply, const QStringList &JournalTexts,
                              const QString &JournalFileName, int JournalRow)
{
    TCentralResult result;
    const QDateTime local = DateTimeFromRecordTime(State.ResultTime);
    // Fixing the value to its own UTC offset stops it from following the local zone's rules later.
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
    // A reply one byte short of its count's length makes whole false, so no field is read past its
    // end.
    const bool whole = length != 0 && length == int(Reply.size());
    AnalyzerProtocol::TDecodedReply decoded;
    if (whole)
        decoded = AnalyzerProtocol::DecodeReply(bytes, State.ValueCount);
    for (int i = 0; i < State.ValueCount && i < kCentralMaxValues; ++i) {
        TCentralValue &value = result.Values[size_t(i)];
        if (whole) {
            const auto field = bytes.subspan(size_t(AnalyzerProtocol::ValueFieldOffset(State.ValueCount, i)), 8);
            std::copy(field.begin(), field.end(), value.Raw.begin());
        }
        // The number the journal shows; a field that did not decode shows zero there.
        if (!whole || !decoded.Malformed[size_t(i)])
            value.Decoded = State.Values[size_t(i)].ToDouble();
    }
    return result;
}
