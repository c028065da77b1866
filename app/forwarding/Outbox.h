#pragma once

// The outbox: every result entered and every label committed, kept in a
// SQLite file beside the result log (OutboxFileName) until the central database confirms it,
// and kept after that as the station's own archive of everything it ever
// received, whatever becomes of the journal files. A record is on disk (a
// transaction with synchronous=FULL in WAL mode) before AddResult or AddLabel
// returns, so that the analyzer may be acknowledged after it. A write that
// fails (a full disk, a folder closed for writing) keeps the record in memory
// and writes it, with everything still owed, before the next one, as the
// result log does; Secured() says whether all of it is on disk.
//
// The identity that never repeats. On the server a record is the station's
// (known from its login role) and its seq, one int64 sequence for results and
// labels alike. At every open the next seq is lifted to at least the current
// UTC time in milliseconds, and above the server's known highest seq (kept in
// meta once learned, RaiseFloor) and above every seq in the file; a seq is
// never below the clock either. A station enters far less than one record per
// millisecond, so every seq issued at wall time t is at most t: an outbox
// restored from an older backup, deleted or installed anew continues above
// everything issued before, as long as the clock did not go back. A clock set
// back can issue a seq the server holds already; the server tells by the
// content hash that it is another record, and Renumber gives it a new one.
//
// Threads: a TOutbox is used by one thread, and each thread has its own, on
// the same file, with a connection of its own. The station's main thread
// opens it with Open, adds results and labels and looks rows up; the
// forwarding worker attaches its own (Attach) to read what waits and to
// confirm, renumber and raise the floor. WAL lets the worker read beside the
// main thread's writes; writes of both take SQLite's write lock (BEGIN
// IMMEDIATE, with a busy time-out) and take the next seq from the file's meta
// inside it, so both draw from one sequence. No mutex: nothing is shared in
// memory.

#include "app/forwarding/OutboxRecords.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

class TSqliteDatabase;

// A failure of the worker's side (reading what waits, confirming); what()
// is the cause (UTF-8). The worker tries again later.
class EOutbox : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What Open found and did, for the window to tell the operator.
struct TOutboxOpening {
    enum class TState {
        Opened,      // the outbox as it was
        Created,     // there was none: a new one
        Replaced,    // it was damaged: set aside whole, a new one made
        Unavailable, // it can be neither opened nor made: the station works without it
    };
    TState State = TState::Unavailable;
    QString SetAsideAs; // Replaced: the damaged file's name now
    // Replaced and Unavailable: what to tell the operator, in Russian.
    QString Message;
};

// What the central database has not confirmed yet.
struct TOutboxWaiting {
    qint64 Count = 0;
    QDateTime Oldest; // the earliest entered or typed; invalid when nothing waits
};

// Unconfirmed rows, each list in seq order; a label's result comes before it.
struct TOutboxBatch {
    std::vector<TCentralResult> Results;
    std::vector<TCentralLabel> Labels;
};

// A result of the station's archive, with its label as it stands.
struct TOutboxArchived {
    QDateTime EnteredAt;
    int ValueCount = 0;
    // The decoded values; nothing where a value did not decode.
    std::array<std::optional<double>, kCentralMaxValues> Values{};
    QString Label; // the newest label; "" without one
};

class TOutbox {
public:
    // NowMs: the UTC clock in milliseconds (tests give their own).
    explicit TOutbox(QString FileName, std::function<qint64()> NowMs = {});
    ~TOutbox();
    TOutbox(const TOutbox &) = delete;
    TOutbox &operator=(const TOutbox &) = delete;

    const QString &FileName() const { return FFileName; }

    // The station's side: opens the outbox, makes it when there is none,
    // and sets a damaged one (no database, a failed quick_check, another
    // schema) aside whole, with its -wal and -shm, under a name that says so
    // and when, to start a fresh one.
    TOutboxOpening Open();
    // The worker's side: opens the outbox the station made; never makes,
    // repairs or moves anything. Throws EOutbox when it cannot.
    void Attach();
    // Whether a connection is open.
    bool Available() const { return FDb != nullptr; }

    // The station's writes. Each fills in the record's seq (and a result's
    // content hash), writes it with everything still owed and returns the
    // seq; it is on disk when Secured() is true afterwards. A record written
    // late keeps its seq unless the sequence has moved past it meanwhile
    // (the worker renumbered, the server's floor was raised): then it takes
    // the next one, and labels naming it follow.
    qint64 AddResult(TCentralResult Result);
    qint64 AddLabel(qint64 ResultSeq, const QString &Label, const QDateTime &TypedAt);
    // Whether every record added is on disk.
    bool Secured() const { return FPending.empty(); }
    // Writes what is owed, opening the outbox first if it is not open;
    // returns Secured().
    bool Retry();
    // Why the last write or open failed, in Russian.
    const QString &LastError() const { return FLastError; }

    // How a label typed into a journal row finds its result: the newest
    // result whose journal texts (from column 2 on) are these, written or
    // still owed. Nothing when there is none or the file cannot be read.
    std::optional<qint64> FindResultSeq(const QStringList &JournalTexts) const;
    // The result's label as the outbox has it: its newest label, written or
    // still owed. Nothing when it has none or the file cannot be read.
    std::optional<QString> LabelOf(qint64 ResultSeq) const;
    // Whether the outbox holds the result entered at EnteredAt with this
    // reply (start-up: the result log's last result may not have reached
    // it). Throws EOutbox when the file cannot be read.
    bool HasResult(const QDateTime &EnteredAt, const QByteArray &RawReply) const;

    // The archive: every result entered from Begin up to End, oldest first,
    // each with its newest label. Throws EOutbox when it cannot be read.
    void ReadArchive(const QDateTime &Begin, const QDateTime &End,
                     const std::function<void(const TOutboxArchived &)> &Each) const;

    // The worker's side; each throws EOutbox on failure.
    // Up to Limit unconfirmed records, results and labels, lowest seqs first.
    TOutboxBatch Unconfirmed(int Limit) const;
    // The server holds these seqs now.
    void Confirm(const std::vector<qint64> &Seqs);
    // The server holds OldSeq with other content: the unconfirmed record
    // takes a new seq; a result's labels that wait follow it with new seqs
    // of their own, so that each still comes after its result. Returns the
    // new seq, or nothing when no unconfirmed record has OldSeq.
    std::optional<qint64> Renumber(qint64 OldSeq);
    // The server's highest seq of this station: every seq from now on is above it.
    void RaiseFloor(qint64 ServerMaxSeq);
    // What waits for the server, written or still owed.
    TOutboxWaiting Waiting() const;

private:
    using TRecord = std::variant<TCentralResult, TCentralLabel>;

    // The next seq by this object's own reckoning; the file's floor decides
    // when it is written.
    qint64 NextSeq();
    void OpenConnection(bool Create);
    void Close();
    // Writes FPending in one transaction.
    bool Flush();
    void WritePending();
    // A seq the file has not issued, taken inside a write transaction.
    qint64 TakeSeq();
    // Adds a record with its seq and writes what is owed; returns its seq.
    qint64 Add(TRecord Record);
    // A pending record whose seq the sequence has passed takes NewSeq; the
    // labels behind it that name it follow.
    void RenumberPending(size_t Index, qint64 NewSeq);
    // Moves a damaged file and its -wal and -shm aside; returns the new
    // name, or nothing when it could not be moved.
    QString SetAside();

    QString FFileName;
    std::function<qint64()> FNowMs;
    std::unique_ptr<TSqliteDatabase> FDb;
    std::vector<TRecord> FPending; // added, not yet on disk, in order
    qint64 FNext = 0;              // the next seq by this object's reckoning
    qint64 FLastWritten = 0;       // the seq of the last record written
    QString FLastError;
};
