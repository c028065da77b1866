#include "central/CentralSender.h"

#include "central/CentralCopyData.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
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

// The station and its own partition of results, asked at the start of
// every batch.
constexpr const char *kStationSql = R"sql(
WITH me AS (SELECT nivara.current_station() AS id)
SELECT me.id, s.results_partition::text FROM me LEFT JOIN nivara.stations s ON s.id = me.id;
)sql";

// The highest seq the server holds for the station, named by a parameter:
// the planner then keeps to the station's own partition. Named by the
// function, every batch would lock every station's partition and its
// indexes until its commit, and a couple of hundred stations sending at once
// run out of the server's lock table.
constexpr const char *kHeldSql =
    "SELECT greatest(coalesce((SELECT max(seq) FROM nivara.results WHERE station = $1::uuid), 0), "
    "                coalesce((SELECT max(seq) FROM nivara.label_events WHERE station = $1::uuid), 0))";

// The columns of a result, in the order of the rows copied.
constexpr const char *kResultColumns =
    "seq, entered_at, entered_utc_offset, device_number, status, group_number, value_count, value_bytes, "
    "value_numbers, value_decoded, journal_texts, raw_reply, journal_file, journal_row, content_hash";

// A seq is one identity across results and labels: neither insert takes a
// seq the other table holds (the labels' insert sees the results just
// added). Every lookup goes by the primary key, one per row of the batch,
// so that a batch costs the same however much the server holds already.
// The station ($1) is a parameter, as in kHeldSql, so that the lookups into
// results keep to its partition.
constexpr const char *kInsertResultsSql = R"sql(
INSERT INTO nivara.results (station, seq, entered_at, entered_utc_offset, device_number, status, group_number,
                            value_count, value_bytes, value_numbers, value_decoded, journal_texts, raw_reply,
                            journal_file, journal_row, content_hash)
SELECT $1::uuid, i.seq, i.entered_at, i.entered_utc_offset, i.device_number, i.status, i.group_number,
       i.value_count, i.value_bytes, i.value_numbers, i.value_decoded, i.journal_texts, i.raw_reply,
       i.journal_file, i.journal_row, i.content_hash
FROM pg_temp.nivara_incoming_results i
WHERE (SELECT true FROM nivara.label_events l WHERE l.station = $1::uuid AND l.seq = i.seq) IS NULL
ON CONFLICT (station, seq) DO NOTHING
)sql";
constexpr const char *kInsertLabelsSql = R"sql(
INSERT INTO nivara.label_events (station, seq, result_seq, label, typed_at, typed_utc_offset, content_hash)
SELECT $1::uuid, i.seq, i.result_seq, i.label, i.typed_at, i.typed_utc_offset, i.content_hash
FROM pg_temp.nivara_incoming_labels i
WHERE (SELECT true FROM nivara.results r WHERE r.station = $1::uuid AND r.seq = i.seq) IS NULL
ON CONFLICT (station, seq) DO NOTHING
)sql";

// When not every record was added: the seqs whose content the server does
// not hold as sent (another hash under them, or a record of the other kind).
constexpr const char *kConflictsSql = R"sql(
SELECT i.seq FROM pg_temp.nivara_incoming_results i
WHERE (SELECT r.content_hash FROM nivara.results r WHERE r.station = $1::uuid AND r.seq = i.seq)
      IS DISTINCT FROM i.content_hash
UNION ALL
SELECT i.seq FROM pg_temp.nivara_incoming_labels i
WHERE (SELECT l.content_hash FROM nivara.label_events l WHERE l.station = $1::uuid AND l.seq = i.seq)
      IS DISTINCT FROM i.content_hash
)sql";

// Rows are handed to COPY in pieces of about this size.
constexpr qsizetype kCopyChunk = 1 << 20;

// The station the connection's role logs in for, as a parameter of the
// statements that look into its partition (see kHeldSql); NULL for a role
// that is no station's.
TCentralParam CurrentStation(TCentralConnection &Connection)
{
    const TCentralRows rows = Connection.Exec(QStringLiteral("SELECT nivara.current_station()"));
    return rows.IsNull(0, 0) ? TCentralParam(std::nullopt) : TCentralParam(rows.Text(0, 0));
}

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

// Copies Records with Copy (a COPY … FROM STDIN statement), a piece at a time.
template <typename TRecord>
void CopyRecords(TCentralConnection &Connection, const QString &Copy, std::span<const TRecord> Records,
                 const std::function<void(TCentralCopyData &, const TRecord &)> &AddRow)
{
    if (Records.empty())
        return;
    TCentralCopyData copy;
    size_t next = 0;
    Connection.CopyIn(Copy, [&](QByteArray &Chunk) {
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
    if (Results.empty() && Labels.empty())
        return {};
    try {
        return Send(Results, Labels, true);
    } catch (const ECentral &error) {
        // Another sender of this station added some of these meanwhile: the
        // batch goes again the way that sorts out what the server holds.
        if (error.SqlState() != QLatin1String("23505"))
            throw;
    }
    return Send(Results, Labels, false);
}

TCentralBatchOutcome TCentralSender::Send(std::span<const TCentralResult> Results,
                                          std::span<const TCentralLabel> Labels, bool MayCopyStraight)
{
    std::set<qint64> conflicting;
    try {
        const std::vector<TCentralRows> answers = FConnection.ExecScript(
            QStringLiteral("BEGIN;") + QString::fromUtf8(kStagingSql) + QString::fromUtf8(kStationSql));
        const TCentralRows &me = answers.back();
        // Results newer than anything the server holds for the station (a
        // station catching up) cannot meet a record of its own: they go
        // straight into its partition, which COPY fills many rows at a time.
        const TCentralParam station = me.IsNull(0, 0) ? TCentralParam(std::nullopt) : TCentralParam(me.Text(0, 0));
        const qint64 heldUpTo = FConnection.Exec(QString::fromUtf8(kHeldSql), {station}).Int(0, 0);
        const bool straight =
            MayCopyStraight && !Results.empty() && !me.IsNull(0, 1) &&
            std::all_of(Results.begin(), Results.end(), [&](const TCentralResult &r) { return r.Seq > heldUpTo; });
        if (straight) {
            const QUuid id = QUuid::fromString(me.Text(0, 0));
            CopyRecords<TCentralResult>(FConnection,
                                        QStringLiteral("COPY %1 (station, %2) FROM STDIN (FORMAT binary)")
                                            .arg(me.Text(0, 1), QLatin1String(kResultColumns)),
                                        Results, [&](TCentralCopyData &Copy, const TCentralResult &Result) {
                                            AddCentralResultRow(Copy, Result, id);
                                        });
        } else {
            CopyRecords<TCentralResult>(
                FConnection,
                QStringLiteral("COPY pg_temp.nivara_incoming_results (%1) FROM STDIN (FORMAT binary)")
                    .arg(QLatin1String(kResultColumns)),
                Results, [](TCentralCopyData &Copy, const TCentralResult &Result) {
                    AddCentralResultRow(Copy, Result, std::nullopt);
                });
        }
        CopyRecords<TCentralLabel>(FConnection,
                                   QStringLiteral("COPY pg_temp.nivara_incoming_labels FROM STDIN (FORMAT binary)"),
                                   Labels, AddLabelRow);
        // A staging table left empty has nothing to add.
        const qint64 stagedResults = straight ? 0 : qint64(Results.size());
        const qint64 addedResults =
            stagedResults > 0 ? FConnection.Exec(QString::fromUtf8(kInsertResultsSql), {station}).Affected() : 0;
        const qint64 addedLabels =
            Labels.empty() ? 0 : FConnection.Exec(QString::fromUtf8(kInsertLabelsSql), {station}).Affected();
        if (addedResults != stagedResults || addedLabels != qint64(Labels.size())) {
            const TCentralRows different = FConnection.Exec(QString::fromUtf8(kConflictsSql), {station});
            for (int row = 0; row < different.Count(); ++row)
                conflicting.insert(different.Int(row, 0));
        }
        FConnection.Exec(QStringLiteral("COMMIT"));
    } catch (const ECentral &) {
        RollBack(FConnection);
        throw;
    }
    TCentralBatchOutcome outcome;
    for (const TCentralResult &result : Results)
        (conflicting.count(result.Seq) ? outcome.Conflicting : outcome.Confirmed).push_back(result.Seq);
    for (const TCentralLabel &label : Labels)
        (conflicting.count(label.Seq) ? outcome.Conflicting : outcome.Confirmed).push_back(label.Seq);
    return outcome;
}

std::vector<TCentralHeld> TCentralSender::ServerHas(qint64 FromSeq, int Limit)
{
    const TCentralRows rows = FConnection.Exec(QStringLiteral("SELECT seq, content_hash FROM nivara.results "
                                                              "WHERE station = $3::uuid AND seq >= $1::bigint "
                                                              "UNION ALL "
                                                              "SELECT seq, content_hash FROM nivara.label_events "
                                                              "WHERE station = $3::uuid AND seq >= $1::bigint "
                                                              "ORDER BY seq LIMIT $2::integer"),
                                               {FromSeq, Limit, CurrentStation(FConnection)});
    std::vector<TCentralHeld> held;
    held.reserve(size_t(rows.Count()));
    for (int row = 0; row < rows.Count(); ++row)
        held.push_back({rows.Int(row, 0), rows.Bytes(row, 1)});
    return held;
}

qint64 TCentralSender::MaxSeq()
{
    return FConnection.Exec(QString::fromUtf8(kHeldSql), {CurrentStation(FConnection)}).Int(0, 0);
}
