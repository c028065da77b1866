#include "central/CentralSender.h"

#include "central/CentralCopyData.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// The batch goes first into tables of the session's own (COPY, in binary),
// then into the station's rows in one statement per table. They empty
// themselves at every commit.
constexpr const char *kStagingSql = R"sql(
CREATE TEMP TABLE IF NOT EXISTS nivara_incoming_results (
    seq bigint, entered_at timestamptz, entered_utc_offset interval, device_number integer, status integer,
    group_number smallint, value_count smallint, value_bytes bytea[], value_numbers double precision[],
    value_decoded boolean[], journal_texts text[], raw_reply bytea, journal_file text, journal_row integer,
    content_hash bytea) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS nivara_incoming_labels (
    seq bigint, result_seq bigint, label text, typed_at timestamptz, typed_utc_offset interval,
    content_hash bytea) ON COMMIT DELETE ROWS;
)sql";

// A seq is one identity across results and labels: neither insert takes a
// seq the other table holds. Then the seqs whose content the server does
// not hold as sent, and the commit, all in one round trip.
constexpr const char *kStoreSql = R"sql(
INSERT INTO nivara.results (station, seq, entered_at, entered_utc_offset, device_number, status, group_number,
                            value_count, value_bytes, value_numbers, value_decoded, journal_texts, raw_reply,
                            journal_file, journal_row, content_hash)
SELECT me.id, i.seq, i.entered_at, i.entered_utc_offset, i.device_number, i.status, i.group_number,
       i.value_count, i.value_bytes, i.value_numbers, i.value_decoded, i.journal_texts, i.raw_reply,
       i.journal_file, i.journal_row, i.content_hash
FROM pg_temp.nivara_incoming_results i, (SELECT nivara.current_station() AS id) me
WHERE NOT EXISTS (SELECT FROM nivara.label_events l WHERE l.station = me.id AND l.seq = i.seq)
ON CONFLICT (station, seq) DO NOTHING;
INSERT INTO nivara.label_events (station, seq, result_seq, label, typed_at, typed_utc_offset, content_hash)
SELECT me.id, i.seq, i.result_seq, i.label, i.typed_at, i.typed_utc_offset, i.content_hash
FROM pg_temp.nivara_incoming_labels i, (SELECT nivara.current_station() AS id) me
WHERE NOT EXISTS (SELECT FROM nivara.results r WHERE r.station = me.id AND r.seq = i.seq)
ON CONFLICT (station, seq) DO NOTHING;
SELECT i.seq FROM pg_temp.nivara_incoming_results i
WHERE NOT EXISTS (SELECT FROM nivara.results r
                  WHERE r.station = (SELECT nivara.current_station()) AND r.seq = i.seq
                    AND r.content_hash = i.content_hash)
UNION ALL
SELECT i.seq FROM pg_temp.nivara_incoming_labels i
WHERE NOT EXISTS (SELECT FROM nivara.label_events l
                  WHERE l.station = (SELECT nivara.current_station()) AND l.seq = i.seq
                    AND l.content_hash = i.content_hash);
COMMIT;
)sql";

// Rows are handed to COPY in pieces of about this size.
constexpr qsizetype kCopyChunk = 1 << 20;

void RollBack(TCentralConnection &Connection)
{
    try {
        Connection.Exec(QStringLiteral("ROLLBACK"));
    } catch (const ECentral &) {
        // The connection is gone; so is the transaction.
    }
}

void Refuse(qint64 Seq, const char *Why)
{
    throw std::invalid_argument("record " + std::to_string(Seq) + ": " + Why);
}

void CheckBatch(std::span<const TCentralResult> Results, std::span<const TCentralLabel> Labels)
{
    std::set<qint64> seqs;
    const auto seen = [&](qint64 Seq) {
        if (Seq < 1)
            Refuse(Seq, "a seq is 1 or more");
        if (!seqs.insert(Seq).second)
            Refuse(Seq, "the seq stands twice in the batch");
    };
    for (const TCentralResult &result : Results) {
        seen(result.Seq);
        if (result.ValueCount < 0 || result.ValueCount > kCentralMaxValues)
            Refuse(result.Seq, "the value count is beyond 12");
        if (!result.EnteredAt.isValid())
            Refuse(result.Seq, "the time it was entered is not valid");
        if (!result.ContentHash.isEmpty() && result.ContentHash.size() != 32)
            Refuse(result.Seq, "the content hash is not SHA-256");
    }
    for (const TCentralLabel &label : Labels) {
        seen(label.Seq);
        if (!label.TypedAt.isValid())
            Refuse(label.Seq, "the time it was typed is not valid");
    }
}

void AddResultRow(TCentralCopyData &Copy, const TCentralResult &Result)
{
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
    Copy.BeginRow(15);
    Copy.Int8(Result.Seq);
    Copy.Timestamp(Result.EnteredAt);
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
    Copy.Bytes(Result.ContentHash.isEmpty() ? CentralContentHash(Result) : Result.ContentHash);
}

void AddLabelRow(TCentralCopyData &Copy, const TCentralLabel &Label)
{
    Copy.BeginRow(6);
    Copy.Int8(Label.Seq);
    Copy.Int8(Label.ResultSeq);
    Copy.Text(Label.Label);
    Copy.Timestamp(Label.TypedAt);
    Copy.Interval(Label.TypedAt.offsetFromUtc());
    Copy.Bytes(CentralContentHash(Label));
}

// Copies Records into Table, a piece at a time.
template <typename TRecord>
void CopyRecords(TCentralConnection &Connection, const char *Table, std::span<const TRecord> Records,
                 void (*AddRow)(TCentralCopyData &, const TRecord &))
{
    if (Records.empty())
        return;
    TCentralCopyData copy;
    size_t next = 0;
    Connection.CopyIn(QStringLiteral("COPY pg_temp.%1 FROM STDIN (FORMAT binary)").arg(QLatin1String(Table)),
                      [&](QByteArray &Chunk) {
                          while (next < Records.size() && copy.Data().size() < kCopyChunk)
                              AddRow(copy, Records[next++]);
                          if (next == Records.size())
                              copy.End();
                          Chunk.swap(copy.Data());
                          copy.Data().clear();
                          return next < Records.size();
                      });
}

} // namespace

TCentralSender::TCentralSender(TCentralConnection &Connection) : FConnection(Connection) {}

TCentralBatchOutcome TCentralSender::SendBatch(std::span<const TCentralResult> Results,
                                               std::span<const TCentralLabel> Labels)
{
    CheckBatch(Results, Labels);
    TCentralBatchOutcome outcome;
    if (Results.empty() && Labels.empty())
        return outcome;
    std::set<qint64> conflicting;
    try {
        FConnection.ExecScript(QStringLiteral("BEGIN;") + QString::fromUtf8(kStagingSql));
        CopyRecords<TCentralResult>(FConnection, "nivara_incoming_results", Results, AddResultRow);
        CopyRecords<TCentralLabel>(FConnection, "nivara_incoming_labels", Labels, AddLabelRow);
        const std::vector<TCentralRows> answers = FConnection.ExecScript(QString::fromUtf8(kStoreSql));
        const TCentralRows &different = answers.at(2);
        for (int row = 0; row < different.Count(); ++row)
            conflicting.insert(different.Int(row, 0));
    } catch (const ECentral &) {
        RollBack(FConnection);
        throw;
    }
    for (const TCentralResult &result : Results)
        (conflicting.count(result.Seq) ? outcome.Conflicting : outcome.Confirmed).push_back(result.Seq);
    for (const TCentralLabel &label : Labels)
        (conflicting.count(label.Seq) ? outcome.Conflicting : outcome.Confirmed).push_back(label.Seq);
    return outcome;
}

std::vector<TCentralHeld> TCentralSender::ServerHas(qint64 FromSeq, int Limit)
{
    const TCentralRows rows =
        FConnection.Exec(QStringLiteral("SELECT seq, content_hash FROM nivara.results "
                                        "WHERE station = (SELECT nivara.current_station()) AND seq >= $1::bigint "
                                        "UNION ALL "
                                        "SELECT seq, content_hash FROM nivara.label_events "
                                        "WHERE station = (SELECT nivara.current_station()) AND seq >= $1::bigint "
                                        "ORDER BY seq LIMIT $2::integer"),
                         {FromSeq, Limit});
    std::vector<TCentralHeld> held;
    held.reserve(size_t(rows.Count()));
    for (int row = 0; row < rows.Count(); ++row)
        held.push_back({rows.Int(row, 0), rows.Bytes(row, 1)});
    return held;
}

qint64 TCentralSender::MaxSeq()
{
    const TCentralRows rows = FConnection.Exec(
        QStringLiteral("SELECT greatest(coalesce((SELECT max(seq) FROM nivara.results "
                       "                          WHERE station = (SELECT nivara.current_station())), 0), "
                       "                coalesce((SELECT max(seq) FROM nivara.label_events "
                       "                          WHERE station = (SELECT nivara.current_station())), 0))"));
    return rows.Int(0, 0);
}
