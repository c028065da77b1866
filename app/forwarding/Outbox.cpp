/*
 * Keeps the station's outbox: a SQLite file in WAL mode with synchronous FULL, holding results and
 * labels numbered by a rising seq. Open creates, checks or sets aside the file, writes the schema,
 * and lifts the next seq above the clock, the server's highest and everything stored; Attach opens
 * an existing file for the worker. Station adds go into FPending and Flush writes them in one
 * transaction; unwritten ones stay pending, and lookups and Waiting still see them. The worker
 * reads unconfirmed batches, confirms seqs, renumbers conflicts into renumbered, and raises the
 * floor from the server.
 */
#include "app/forwarding/Outbox.h"

#include "app/forwarding/SqliteDatabase.h"
#include "app/texts/ProgramTexts.h"
#include "storage/DurableFile.h"
#include "storage/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <bit>

namespace {

// "NVOB" in the file's header: a SQLite file of someone else's is not ours.
constexpr qint64 kApplicationId = 0x4E564F42;
// CheckSchema compares it with user_version; the schema text writes the same value, and the
// static_assert ties the two together.
constexpr qint64 kSchemaVersion = 1;
// Lets the station's and the worker's connections wait for each other's write locks instead of
// failing at once.
constexpr int kBusyTimeoutMs = 5000;

// BEGIN IMMEDIATE through COMMIT makes creation one write transaction, so a file holds either none
// of the tables or all four.
constexpr const char *kSchema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO meta VALUES ('schema_version', 1), ('next_seq', 0), ('server_max_seq', 0);
CREATE TABLE results (
  seq INTEGER PRIMARY KEY,
  entered_at_ms INTEGER NOT NULL,
  entered_offset_s INTEGER NOT NULL,
  dev_number INTEGER NOT NULL,
  status INTEGER NOT NULL,
  group_number INTEGER NOT NULL,
  value_count INTEGER NOT NULL,
  raw_values BLOB NOT NULL,
  decoded_values BLOB NOT NULL,
  decoded_mask INTEGER NOT NULL,
  journal_texts TEXT NOT NULL,
  raw_reply BLOB NOT NULL,
  journal_file TEXT NOT NULL,
  journal_row INTEGER NOT NULL,
  content_hash BLOB NOT NULL,
  created_at_ms INTEGER NOT NULL,
  confirmed INTEGER NOT NULL DEFAULT 0,
  confirmed_at_ms INTEGER);
CREATE INDEX results_waiting ON results (confirmed, seq);
CREATE INDEX results_texts ON results (journal_texts);
CREATE INDEX results_entered ON results (entered_at_ms);
CREATE TABLE labels (
  seq INTEGER PRIMARY KEY,
  result_seq INTEGER NOT NULL,
  label TEXT NOT NULL,
  typed_at_ms INTEGER NOT NULL,
  typed_offset_s INTEGER NOT NULL,
  created_at_ms INTEGER NOT NULL,
  confirmed INTEGER NOT NULL DEFAULT 0,
  confirmed_at_ms INTEGER);
CREATE INDEX labels_waiting ON labels (confirmed, seq);
CREATE INDEX labels_result ON labels (result_seq);
CREATE TABLE renumbered (old_seq INTEGER PRIMARY KEY, new_seq INTEGER NOT NULL);
PRAGMA application_id = 1314279234;
PRAGMA user_version = 1;
COMMIT;
)sql";
static_assert(kApplicationId == 1314279234 && kSchemaVersion == 1, "the schema's text says the same");

// What has waited longest, found without sorting every waiting record, as
// the worker asks twice a batch. Made at every open, so that an outbox made
// before they were part of it gains them too; the schema's version stays.
constexpr const char *kWaitingOrder = R"sql(
CREATE INDEX IF NOT EXISTS results_waiting_entered ON results (confirmed, entered_at_ms);
CREATE INDEX IF NOT EXISTS labels_waiting_typed ON labels (confirmed, typed_at_ms);
)sql";

// The order is fixed: ResultFrom reads these columns by index 0 to 14.
constexpr const char *kResultColumns =
    "seq, entered_at_ms, entered_offset_s, dev_number, status, group_number, value_count, raw_values, "
    "decoded_values, decoded_mask, journal_texts, raw_reply, journal_file, journal_row, content_hash";

// A file that is there but is no outbox of ours, or a damaged one.
struct EDamaged {
    QString Cause;
};

// Checked in order: not a database, then damaged, then the system's error, then read-only as
// access denied, then SQLite's own text.
QString CauseOf(const ESqlite &Error)
{
    if (Error.PrimaryCode() == SQLITE_NOTADB)
        return ProgramTexts::sOutboxNotADatabase();
    if (Error.Damaged())
        return ProgramTexts::sOutboxDamaged();
    if (Error.SystemError() != 0)
        return FileErrorCause(Error.SystemError());
    if (Error.PrimaryCode() == SQLITE_READONLY)
        return FileErrorCause(SystemError::AccessDenied());
    return ProgramTexts::sOutboxDatabaseError().arg(QString::fromUtf8(Error.what()));
}

QString TextsKey(const QStringList &Texts)
{
    // The compact JSON array is the key for journal_texts, so the same list always gives the same
    // string for both storing and lookup.
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(Texts)).toJson(QJsonDocument::Compact));
}

QStringList TextsFromKey(const QString &Key)
{
    QStringList texts;
    for (const QJsonValue &value : QJsonDocument::fromJson(Key.toUtf8()).array())
        texts.append(value.toString());
    return texts;
}

QDateTime TimeOf(qint64 Ms, qint64 OffsetS)
{
    // Stored as UTC milliseconds plus offset seconds, so the time comes back with the offset it
    // was entered with.
    return QDateTime::fromMSecsSinceEpoch(Ms, Qt::UTC).toOffsetFromUtc(int(OffsetS));
}

qint64 SeqOf(const std::variant<TCentralResult, TCentralLabel> &Record)
{
    return std::visit([](const auto &r) { return r.Seq; }, Record);
}

void Insert(TSqliteDatabase &Db, const TCentralResult &R, qint64 NowMs)
{
    QByteArray raw, decoded;
    qint64 mask = 0;
    // The count is clamped to 0..kCentralMaxValues. Each decoded value adds 8 little-endian bytes,
    // with zero for a missing one, and sets its bit in the mask. Three values with the second
    // undecoded give mask 0b101.
    for (size_t i = 0; i < size_t(std::clamp(R.ValueCount, 0, kCentralMaxValues)); ++i) {
        raw.append(reinterpret_cast<const char *>(R.Values[i].Raw.data()), qsizetype(R.Values[i].Raw.size()));
        const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(R.Values[i].Decoded.value_or(0.0)));
        decoded.append(reinterpret_cast<const char *>(&bits), sizeof bits);
        if (R.Values[i].Decoded)
            mask |= qint64(1) << i;
    }
    TSqliteStatement insert(Db, "INSERT INTO results (seq, entered_at_ms, entered_offset_s, dev_number, status, "
                                "group_number, value_count, raw_values, decoded_values, decoded_mask, "
                                "journal_texts, raw_reply, journal_file, journal_row, content_hash, created_at_ms) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    insert.Bind(1, R.Seq)
        .Bind(2, R.EnteredAt.toMSecsSinceEpoch())
        .Bind(3, qint64(R.EnteredAt.offsetFromUtc()))
        .Bind(4, qint64(R.DevNumber))
        .Bind(5, qint64(R.Status))
        .Bind(6, qint64(R.GroupNumber))
        .Bind(7, qint64(R.ValueCount))
        .Bind(8, raw)
        .Bind(9, decoded)
        .Bind(10, mask)
        .Bind(11, TextsKey(R.JournalTexts))
        .Bind(12, R.RawReply)
        .Bind(13, R.JournalFileName)
        .Bind(14, qint64(R.JournalRow))
        .Bind(15, R.ContentHash)
        .Bind(16, NowMs);
    insert.Run();
}

void Insert(TSqliteDatabase &Db, const TCentralLabel &L, qint64 NowMs)
{
    TSqliteStatement insert(Db, "INSERT INTO labels (seq, result_seq, label, typed_at_ms, typed_offset_s, "
                                "created_at_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.Bind(1, L.Seq)
        .Bind(2, L.ResultSeq)
        .Bind(3, L.Label)
        .Bind(4, L.TypedAt.toMSecsSinceEpoch())
        .Bind(5, qint64(L.TypedAt.offsetFromUtc()))
        .Bind(6, NowMs);
    insert.Run();
}

// A row read with kResultColumns.
TCentralResult ResultFrom(const TSqliteStatement &Row)
{
    TCentralResult r;
    r.Seq = Row.Integer(0);
    r.EnteredAt = TimeOf(Row.Integer(1), Row.Integer(2));
    r.DevNumber = quint16(Row.Integer(3));
    r.Status = quint16(Row.Integer(4));
    r.GroupNumber = quint8(Row.Integer(5));
    r.ValueCount = int(Row.Integer(6));
    const QByteArray raw = Row.Blob(7), decoded = Row.Blob(8);
    const qint64 mask = Row.Integer(9);
    // Reads only as many values as both blobs hold whole 8-byte slots for, so a short blob yields
    // fewer values.
    for (qsizetype i = 0; i < kCentralMaxValues && (i + 1) * 8 <= raw.size() && (i + 1) * 8 <= decoded.size(); ++i) {
        TCentralValue &value = r.Values[size_t(i)];
        std::copy_n(reinterpret_cast<const uint8_t *>(raw.constData()) + i * 8, 8, value.Raw.begin());
        if ((mask >> i) & 1)
            value.Decoded = std::bit_cast<double>(qFromLittleEndian<quint64>(decoded.constData() + i * 8));
    }
    r.JournalTexts = TextsFromKey(Row.Text(10));
    r.RawReply = Row.Blob(11);
    r.JournalFileName = Row.Text(12);
    r.JournalRow = int(Row.Integer(13));
    r.ContentHash = Row.Blob(14);
    return r;
}

qint64 Meta(TSqliteDatabase &Db, const char *Key)
{
    TSqliteStatement select(Db, "SELECT value FROM meta WHERE key = ?1");
    select.Bind(1, QString::fromLatin1(Key));
    // A missing key reads as 0.
    return select.Step() ? select.Integer(0) : 0;
}

void SetMeta(TSqliteDatabase &Db, const char *Key, qint64 Value)
{
    TSqliteStatement update(Db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)");
    update.Bind(1, QString::fromLatin1(Key)).Bind(2, Value).Run();
}

// The seq OldSeq stands for now, following the renumberings.
qint64 Current(TSqliteDatabase &Db, qint64 OldSeq)
{
    TSqliteStatement follow(Db, "SELECT new_seq FROM renumbered WHERE old_seq = ?1");
    // Follows old→new links for at most 64 hops and stops at a missing link or a self-link. With
    // 100→205 and 205→310, 100 resolves to 310.
    for (int hops = 0; hops < 64; ++hops) {
        follow.Bind(1, OldSeq);
        const bool moved = follow.Step();
        const qint64 next = moved ? follow.Integer(0) : OldSeq;
        follow.Reset();
        if (!moved || next == OldSeq)
            break;
        OldSeq = next;
    }
    return OldSeq;
}

void NoteRenumbered(TSqliteDatabase &Db, qint64 OldSeq, qint64 NewSeq)
{
    TSqliteStatement note(Db, "INSERT OR REPLACE INTO renumbered (old_seq, new_seq) VALUES (?1, ?2)");
    note.Bind(1, OldSeq).Bind(2, NewSeq).Run();
}

// The file's schema is ours, or the file is empty; throws EDamaged otherwise.
bool CheckSchema(TSqliteDatabase &Db)
{
    // The integrity check comes first, so a damaged file is reported as damaged rather than as
    // foreign.
    if (Db.Text("PRAGMA quick_check") != QLatin1String("ok"))
        throw EDamaged{ProgramTexts::sOutboxDamaged()};
    const qint64 application = Db.Integer("PRAGMA application_id");
    const qint64 version = Db.Integer("PRAGMA user_version");
    const qint64 objects = Db.Integer("SELECT count(*) FROM sqlite_schema");
    // All three zero means a new or empty file; false tells Open to write the schema.
    if (application == 0 && version == 0 && objects == 0)
        return false; // an empty file: nothing in it yet
    const qint64 tables = Db.Integer("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                     "name IN ('meta', 'results', 'labels', 'renumbered')");
    if (application != kApplicationId || version != kSchemaVersion || tables != 4)
        throw EDamaged{ProgramTexts::sOutboxForeignSchema()};
    return true;
}

} // namespace

TOutbox::TOutbox(QString FileName, std::function<qint64()> NowMs)
    : FFileName(std::move(FileName))
    , FNowMs(NowMs ? std::move(NowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

TOutbox::~TOutbox() = default;

void TOutbox::OpenConnection(bool Create)
{
    FDb = std::make_unique<TSqliteDatabase>(FFileName, Create);
    // A connection SQLite could only open read-only is turned into a read-only error whose cause
    // is access denied.
    if (FDb->ReadOnly())
        throw ESqlite(SQLITE_READONLY, SystemError::AccessDenied(), QStringLiteral("read-only"));
    FDb->Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs).toUtf8().constData());
    if (FDb->Text("PRAGMA journal_mode = WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw ESqlite(SQLITE_ERROR, 0, QStringLiteral("WAL mode refused"));
    FDb->Exec("PRAGMA synchronous = FULL");
}

void TOutbox::Close()
{
    FDb.reset();
}

TOutboxOpening TOutbox::Open()
{
    // Any earlier connection is dropped first, so Open can be called again, as Retry does.
    Close();
    TOutboxOpening opening;
    const auto unavailable = [&](const QString &Cause) {
        Close();
        FLastError = Cause;
        opening.State = TOutboxOpening::TState::Unavailable;
        opening.Message = ProgramTexts::sOutboxUnavailable().arg(QDir::toNativeSeparators(FFileName), Cause);
        return opening;
    };
    const bool existed = QFileInfo::exists(FFileName);
    if (!existed) {
        // Made empty first, where the system names the cause of a refusal
        // (SQLite's own attempt reports the read-only retry's instead).
        try {
            // Writes an empty file through DurableFile, whose EFileError carries the cause
            // reported to the operator.
            DurableFile::WriteFile(FFileName, [](const DurableFile::TWrite &) {});
        } catch (const EFileError &error) {
            return unavailable(error.Cause());
        }
    }
    try {
        try {
            OpenConnection(false);
            const bool made = CheckSchema(*FDb);
            if (!made)
                FDb->Exec(kSchema);
            // Opened only for a file that existed and already had the schema; a new file, or an
            // existing empty one, counts as Created.
            opening.State = existed && made ? TOutboxOpening::TState::Opened : TOutboxOpening::TState::Created;
        } catch (const ESqlite &error) {
            // Only SQLite errors marked as damage are set aside; any other becomes an unavailable
            // outbox with its cause.
            if (error.Damaged())
                throw EDamaged{CauseOf(error)};
            throw;
        }
    } catch (const EDamaged &damage) {
        Close();
        // The bad file is renamed aside and a fresh one made with Create. If the rename fails, the
        // outbox is unavailable and the file stays where it was.
        opening.SetAsideAs = SetAside();
        if (opening.SetAsideAs.isEmpty())
            return unavailable(damage.Cause + QStringLiteral("; ") + ProgramTexts::sOutboxNotSetAside());
        try {
            OpenConnection(true);
            FDb->Exec(kSchema);
        } catch (const ESqlite &error) {
            return unavailable(CauseOf(error));
        }
        opening.State = TOutboxOpening::TState::Replaced;
        opening.Message = ProgramTexts::sOutboxReplaced().arg(QDir::toNativeSeparators(FFileName), damage.Cause,
                                                              QDir::toNativeSeparators(opening.SetAsideAs));
    } catch (const ESqlite &error) {
        return unavailable(CauseOf(error));
    }

    try {
        // Creates the two waiting-order indexes if absent.
        FDb->Exec(kWaitingOrder);
    } catch (const ESqlite &) {
        // Without them the worker is only slower.
    }

    // Above the clock, the server's highest seq and everything in the file.
    try {
        TSqliteTransaction transaction(*FDb);
        const qint64 highest = FDb->Integer("SELECT max(coalesce((SELECT max(seq) FROM results), 0), "
                                            "coalesce((SELECT max(seq) FROM labels), 0), "
                                            "coalesce((SELECT max(max(old_seq, new_seq)) FROM renumbered), 0))");
        // If the clock reads 1000, next_seq is 500, the server's highest is 900 and the highest
        // stored seq is 700, the candidates are 500, 901, 701 and 1000, so FNext is 1000.
        FNext = std::max({FNext, Meta(*FDb, "next_seq"), Meta(*FDb, "server_max_seq") + 1, highest + 1, FNowMs()});
        SetMeta(*FDb, "next_seq", FNext);
        transaction.Commit();
    } catch (const ESqlite &error) {
        // Readable but not writable now: the first record to write says so.
        FLastError = CauseOf(error);
    }
    // Records added while the outbox was closed are written now.
    Flush();
    return opening;
}

void TOutbox::Attach()
{
    Close();
    try {
        OpenConnection(false);
        // Attach never creates the schema: an empty file here is reported as foreign.
        if (!CheckSchema(*FDb))
            throw EDamaged{ProgramTexts::sOutboxForeignSchema()};
    } catch (const ESqlite &error) {
        Close();
        throw EOutbox(CauseOf(error).toStdString());
    } catch (const EDamaged &damage) {
        Close();
        throw EOutbox(damage.Cause.toStdString());
    }
}

QString TOutbox::SetAside()
{
    const QFileInfo info(FFileName);
    // The aside name adds -damaged- and a timestamp to the second, keeping the suffix. If that
    // name or its -wal is taken, -2, -3 and so on go before the suffix.
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral("-damaged-") +
                                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString aside = base + suffix;
    for (int n = 2; QFile::exists(aside) || QFile::exists(aside + QStringLiteral("-wal")); ++n)
        aside = base + QStringLiteral("-%1").arg(n) + suffix;
    // The -wal first: a fresh file must never meet the old one's log. What
    // was moved goes back when the rest cannot follow.
    std::vector<std::pair<QString, QString>> moved;
    // The -wal and -shm files are skipped when absent; the main file always has to move.
    for (const QString &part : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        const QString from = FFileName + part;
        if (!part.isEmpty() && !QFile::exists(from))
            continue;
        if (!QFile::rename(from, aside + part)) {
            // Every file already moved is renamed back, and an empty string tells Open the rename
            // failed.
            for (const auto &[was, now] : moved)
                QFile::rename(now, was);
            return {};
        }
        moved.emplace_back(from, aside + part);
    }
    return aside;
}

// ---- The station's writes -----------------------------------------------------

qint64 TOutbox::NextSeq()
{
    // A seq is at least the clock in milliseconds: with FNext 1000 and the clock at 5000, the seq
    // is 5000 and FNext becomes 5001.
    const qint64 seq = std::max(FNext, FNowMs());
    FNext = seq + 1;
    return seq;
}

qint64 TOutbox::AddResult(TCentralResult Result)
{
    Result.Seq = NextSeq();
    Result.ContentHash = CentralContentHash(Result);
    return Add(std::move(Result));
}

qint64 TOutbox::AddLabel(qint64 ResultSeq, const QString &Label, const QDateTime &TypedAt)
{
    return Add(TCentralLabel{NextSeq(), ResultSeq, Label, TypedAt});
}

qint64 TOutbox::Add(TRecord Record)
{
    FPending.push_back(std::move(Record));
    // Flush may give it another seq; the record is the last one either way.
    return Flush() ? FLastWritten : SeqOf(FPending.back());
}

bool TOutbox::Retry()
{
    if (FPending.empty())
        return true;
    // With no connection held, the whole Open is tried again before writing.
    if (!FDb)
        Open();
    return Flush();
}

bool TOutbox::Flush()
{
    if (FPending.empty())
        return true;
    // Without a connection nothing is written and every record stays pending.
    if (!FDb)
        return false;
    try {
        // All pending records go in one transaction; on failure FPending is kept and none of it
        // counts as written.
        TSqliteTransaction transaction(*FDb);
        WritePending();
        transaction.Commit();
    } catch (const ESqlite &error) {
        FLastError = CauseOf(error);
        return false;
    }
    FLastWritten = SeqOf(FPending.back());
    FPending.clear();
    FLastError.clear();
    return true;
}

void TOutbox::WritePending()
{
    // The floor starts at the file's next_seq, which the worker's connection may have raised since
    // these seqs were issued in memory.
    qint64 floor = Meta(*FDb, "next_seq");
    const qint64 now = FNowMs();
    for (size_t i = 0; i < FPending.size(); ++i) {
        // A seq not yet written was never issued: the file's renumberings
        // say nothing of it.
        if (SeqOf(FPending[i]) < floor) {
            // A pending seq 1000 under a file next_seq of 1200 moves to max(1200, now), and later
            // pending labels of that result follow it.
            const qint64 renumbered = std::max(floor, now);
            RenumberPending(i, renumbered);
            FNext = std::max(FNext, renumbered + 1);
        }
        if (auto *label = std::get_if<TCentralLabel>(&FPending[i])) {
            // The result may have been renumbered by the worker since the label was made, so the
            // label is pointed at its current seq.
            label->ResultSeq = Current(*FDb, label->ResultSeq);
            Insert(*FDb, *label, now);
        } else {
            Insert(*FDb, std::get<TCentralResult>(FPending[i]), now);
        }
        // Each record raises the floor, so the next one must lie above it.
        floor = SeqOf(FPending[i]) + 1;
    }
    SetMeta(*FDb, "next_seq", floor);
    FNext = std::max(FNext, floor);
}

void TOutbox::RenumberPending(size_t Index, qint64 NewSeq)
{
    const qint64 old = SeqOf(FPending[Index]);
    std::visit([&](auto &r) { r.Seq = NewSeq; }, FPending[Index]);
    // Later pending labels that point at the old seq are moved to the new one.
    for (size_t i = Index + 1; i < FPending.size(); ++i)
        if (auto *label = std::get_if<TCentralLabel>(&FPending[i]); label && label->ResultSeq == old)
            label->ResultSeq = NewSeq;
}

// ---- Looking rows up ------------------------------------------------------------

std::optional<qint64> TOutbox::FindResultSeq(const QStringList &JournalTexts) const
{
    // Pending records are searched first, newest first, since they are not in the file yet.
    for (auto it = FPending.rbegin(); it != FPending.rend(); ++it)
        if (const auto *result = std::get_if<TCentralResult>(&*it); result && result->JournalTexts == JournalTexts)
            return result->Seq;
    if (!FDb)
        return std::nullopt;
    try {
        // When several rows share the texts, the newest entered wins, with the higher seq breaking
        // ties.
        TSqliteStatement select(*FDb, "SELECT seq FROM results WHERE journal_texts = ?1 "
                                      "ORDER BY entered_at_ms DESC, seq DESC LIMIT 1");
        select.Bind(1, TextsKey(JournalTexts));
        if (select.Step())
            return select.Integer(0);
    } catch (const ESqlite &) {
    }
    return std::nullopt;
}

std::optional<QString> TOutbox::LabelOf(qint64 ResultSeq) const
{
    // Pending labels are newer than any written one.
    for (auto it = FPending.rbegin(); it != FPending.rend(); ++it)
        if (const auto *label = std::get_if<TCentralLabel>(&*it); label && label->ResultSeq == ResultSeq)
            return label->Label;
    if (!FDb)
        return std::nullopt;
    try {
        TSqliteStatement select(*FDb, "SELECT label FROM labels WHERE result_seq = ?1 "
                                      "ORDER BY typed_at_ms DESC, seq DESC LIMIT 1");
        select.Bind(1, ResultSeq);
        if (select.Step())
            return select.Text(0);
    } catch (const ESqlite &) {
    }
    return std::nullopt;
}

bool TOutbox::HasResult(const QDateTime &EnteredAt, const QByteArray &RawReply) const
{
    // Unlike the other lookups, an unusable outbox throws here rather than answering "no", so the
    // caller can avoid adding a result twice.
    for (const TRecord &record : FPending)
        if (const auto *result = std::get_if<TCentralResult>(&record);
            result && result->EnteredAt == EnteredAt && result->RawReply == RawReply)
            return true;
    if (!FDb)
        throw EOutbox(FLastError.toStdString());
    try {
        TSqliteStatement select(*FDb, "SELECT 1 FROM results WHERE entered_at_ms = ?1 AND raw_reply = ?2 LIMIT 1");
        select.Bind(1, EnteredAt.toMSecsSinceEpoch()).Bind(2, RawReply);
        return select.Step();
    } catch (const ESqlite &error) {
        throw EOutbox(CauseOf(error).toStdString());
    }
}

void TOutbox::ReadArchive(const QDateTime &Begin, const QDateTime &End,
                          const std::function<void(const TOutboxArchived &)> &Each) const
{
    if (!FDb)
        throw EOutbox(FLastError.toStdString());
    try {
        TSqliteStatement select(*FDb, "SELECT entered_at_ms, entered_offset_s, value_count, decoded_values, "
                                      "decoded_mask, (SELECT label FROM labels l WHERE l.result_seq = r.seq "
                                      "ORDER BY typed_at_ms DESC, seq DESC LIMIT 1) "
                                      "FROM results r WHERE entered_at_ms >= ?1 AND entered_at_ms < ?2 "
                                      "ORDER BY entered_at_ms, seq");
        select.Bind(1, Begin.toMSecsSinceEpoch()).Bind(2, End.toMSecsSinceEpoch());
        TOutboxArchived result;
        while (select.Step()) {
            result.EnteredAt = TimeOf(select.Integer(0), select.Integer(1));
            // A stored count is clamped into 0..kCentralMaxValues before it is used as a loop
            // bound.
            result.ValueCount = int(std::clamp<qint64>(select.Integer(2), 0, kCentralMaxValues));
            const QByteArray decoded = select.Blob(3);
            const qint64 mask = select.Integer(4);
            for (int i = 0; i < kCentralMaxValues; ++i) {
                // The same TOutboxArchived is reused for each row, so each value is reset before
                // it is filled.
                result.Values[size_t(i)].reset();
                if (i < result.ValueCount && ((mask >> i) & 1) && (i + 1) * 8 <= decoded.size())
                    result.Values[size_t(i)] =
                        std::bit_cast<double>(qFromLittleEndian<quint64>(decoded.constData() + i * 8));
            }
            result.Label = select.Text(5);
            Each(result);
        }
    } catch (const ESqlite &error) {
        throw EOutbox(CauseOf(error).toStdString());
    }
}

// ---- The worker's side ------------------------------------------------------------

TOutboxBatch TOutbox::Unconfirmed(int Limit) const
{
    if (!FDb)
        throw EOutbox(FLastError.toStdString());
    TOutboxBatch all;
    try {
        // Each table is read up to Limit in seq order, then the two lists are merged.
        TSqliteStatement results(
            *FDb, (QByteArray("SELECT ") + kResultColumns + " FROM results WHERE confirmed = 0 ORDER BY seq LIMIT ?1")
                      .constData());
        results.Bind(1, qint64(Limit));
        while (results.Step())
            all.Results.push_back(ResultFrom(results));
        TSqliteStatement labels(*FDb, "SELECT seq, result_seq, label, typed_at_ms, typed_offset_s FROM labels "
                                      "WHERE confirmed = 0 ORDER BY seq LIMIT ?1");
        labels.Bind(1, qint64(Limit));
        while (labels.Step())
            all.Labels.push_back(
                {labels.Integer(0), labels.Integer(1), labels.Text(2), TimeOf(labels.Integer(3), labels.Integer(4))});
    } catch (const ESqlite &error) {
        throw EOutbox(CauseOf(error).toStdString());
    }
    // The lowest Limit of both lists together.
    TOutboxBatch batch;
    size_t r = 0, l = 0;
    while (int(batch.Results.size() + batch.Labels.size()) < Limit &&
           (r < all.Results.size() || l < all.Labels.size())) {
        // Merged by ascending seq. With Limit 3, results 10, 12, 15 and labels 11, 20 give results
        // 10, 12 and label 11.
        if (l == all.Labels.size() || (r < all.Results.size() && all.Results[r].Seq < all.Labels[l].Seq))
            batch.Results.push_back(std::move(all.Results[r++]));
        else
            batch.Labels.push_back(std::move(all.Labels[l++]));
    }
    return batch;
}

void TOutbox::Confirm(const std::vector<qint64> &Seqs)
{
    if (!FDb)
        throw EOutbox(FLastError.toStdString());
    try {
        if (Seqs.empty())
            return;
        // One statement a table for the whole batch, the seqs as a JSON array.
        QByteArray seqs = "[";
        for (const qint64 seq : Seqs)
            seqs += QByteArray::number(seq) + ',';
        // The trailing comma becomes the closing bracket: [5,7, becomes [5,7].
        seqs.back() = ']';
        TSqliteTransaction transaction(*FDb);
        const qint64 now = FNowMs();
        // "confirmed = 0" makes confirming twice harmless and keeps the first confirmation time.
        for (const char *sql : {"UPDATE results SET confirmed = 1, confirmed_at_ms = ?2 "
                                "WHERE seq IN (SELECT value FROM json_each(?1)) AND confirmed = 0",
                                "UPDATE labels SET confirmed = 1, confirmed_at_ms = ?2 "
                                "WHERE seq IN (SELECT value FROM json_each(?1)) AND confirmed = 0"}) {
            TSqliteStatement update(*FDb, sql);
            update.Bind(1, QString::fromLatin1(seqs)).Bind(2, now).Run();
        }
        transaction.Commit();
    } catch (const ESqlite &error) {
        throw EOutbox(CauseOf(error).toStdString());
    }
}

qint64 TOutbox::TakeSeq()
{
    // Takes the seq from the file's next_seq rather than FNext, inside the caller's transaction;
    // callers have already checked FDb.
    const qint64 seq = std::max(Meta(*FDb, "next_seq"), FNowMs());
    SetMeta(*FDb, "next_seq", seq + 1);
    return seq;
}

std::optional<qint64> TOutbox::Renumber(qint64 OldSeq)
{
    if (!FDb)
        throw EOutbox(FLastError.toStdString());
    try {
        TSqliteTransaction transaction(*FDb);
        const auto waiting = [&](const char *Sql) {
            TSqliteStatement select(*FDb, Sql);
            select.Bind(1, OldSeq);
            return select.Step();
        };
        const auto move = [&](const char *Sql, qint64 From, qint64 To) {
            TSqliteStatement update(*FDb, Sql);
            update.Bind(1, From).Bind(2, To).Run();
            NoteRenumbered(*FDb, From, To);
        };
        qint64 seq = 0;
        // A waiting result moves with all its labels. They get fresh seqs after it and are
        // unconfirmed again, so the server receives them under the new result seq.
        if (waiting("SELECT 1 FROM results WHERE seq = ?1 AND confirmed = 0")) {
            seq = TakeSeq();
            move("UPDATE results SET seq = ?2 WHERE seq = ?1", OldSeq, seq);
            // Its labels go after it again, and to the server again with the seq it has now.
            std::vector<qint64> labels;
            TSqliteStatement select(*FDb, "SELECT seq FROM labels WHERE result_seq = ?1 ORDER BY seq");
            select.Bind(1, OldSeq);
            while (select.Step())
                labels.push_back(select.Integer(0));
            for (const qint64 label : labels)
                move("UPDATE labels SET seq = ?2, confirmed = 0, confirmed_at_ms = NULL WHERE seq = ?1", label,
                     TakeSeq());
            // Runs after the label loop, which had to select labels by the old result seq.
            TSqliteStatement follow(*FDb, "UPDATE labels SET result_seq = ?2 WHERE result_seq = ?1");
            follow.Bind(1, OldSeq).Bind(2, seq).Run();
        } else if (waiting("SELECT 1 FROM labels WHERE seq = ?1 AND confirmed = 0")) {
            seq = TakeSeq();
            move("UPDATE labels SET seq = ?2 WHERE seq = ?1", OldSeq, seq);
        } else {
            // Confirmed or unknown seqs are left as they are and give nullopt.
            return std::nullopt;
        }
        transaction.Commit();
        return seq;
    } catch (const ESqlite &error) {
        throw EOutbox(CauseOf(error).toStdString());
    }
}

void TOutbox::RaiseFloor(qint64 ServerMaxSeq)
{
    if (!FDb)
        throw EOutbox(FLastError.toStdString());
    try {
        TSqliteTransaction transaction(*FDb);
        // Both meta values only rise, so an older server answer cannot lower them.
        SetMeta(*FDb, "server_max_seq", std::max(Meta(*FDb, "server_max_seq"), ServerMaxSeq));
        SetMeta(*FDb, "next_seq", std::max(Meta(*FDb, "next_seq"), ServerMaxSeq + 1));
        transaction.Commit();
    } catch (const ESqlite &error) {
        throw EOutbox(CauseOf(error).toStdString());
    }
    FNext = std::max(FNext, ServerMaxSeq + 1);
}

TOutboxWaiting TOutbox::Waiting() const
{
    TOutboxWaiting waiting;
    const auto older = [&](const QDateTime &When) {
        if (!waiting.Oldest.isValid() || When < waiting.Oldest)
            waiting.Oldest = When;
    };
    // Pending records are counted first and join the search for the oldest time.
    for (const TRecord &record : FPending) {
        ++waiting.Count;
        if (const auto *result = std::get_if<TCentralResult>(&record))
            older(result->EnteredAt);
        else
            older(std::get<TCentralLabel>(record).TypedAt);
    }
    if (!FDb)
        return waiting;
    try {
        waiting.Count += FDb->Integer("SELECT (SELECT count(*) FROM results WHERE confirmed = 0) + "
                                      "(SELECT count(*) FROM labels WHERE confirmed = 0)");
        // The oldest of each table, found through the waiting-order indexes; the older of the two
        // wins.
        for (const char *sql : {"SELECT entered_at_ms, entered_offset_s FROM results WHERE confirmed = 0 "
                                "ORDER BY entered_at_ms LIMIT 1",
                                "SELECT typed_at_ms, typed_offset_s FROM labels WHERE confirmed = 0 "
                                "ORDER BY typed_at_ms LIMIT 1"}) {
            TSqliteStatement select(*FDb, sql);
            if (select.Step())
                older(TimeOf(select.Integer(0), select.Integer(1)));
        }
    } catch (const ESqlite &error) {
        throw EOutbox(CauseOf(error).toStdString());
    }
    return waiting;
}
