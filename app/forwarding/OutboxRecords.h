#pragma once

// What the outbox keeps of each result entered and each label committed,
// field for field what the central database takes of them: a result with the
// analyzer's bytes as they came (the reply whole, and each value's field
// beside the number it decoded to), the texts it put into the journal and
// where; a label with the result it names. Both carry the station's seq,
// their identity on the server (see Outbox.h).

#include "analyzer/Poller.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct TOutboxValue {
    std::array<uint8_t, 8> Raw{};  // the value's field in the reply, as it came
    std::optional<double> Decoded; // nothing: the field did not decode
    bool operator==(const TOutboxValue &) const = default;
};

struct TOutboxResult {
    qint64 Seq = 0;
    QDateTime EnteredAt; // with the station's offset from UTC at the time
    quint16 DevNumber = 0;
    quint16 Status = 0;
    quint8 GroupNumber = 0;
    int ValueCount = 0;
    std::vector<TOutboxValue> Values; // ValueCount of them
    QStringList JournalTexts;         // the journal row from column 2 on
    QByteArray RawReply;              // the accepted reply whole
    QString JournalFileName;
    int JournalRow = 0;
    QByteArray ContentHash; // OutboxContentHash of the rest
    bool operator==(const TOutboxResult &) const = default;
};

struct TOutboxLabel {
    qint64 Seq = 0;
    qint64 ResultSeq = 0;
    QString Label;
    QDateTime TypedAt;
    bool operator==(const TOutboxLabel &) const = default;
};

// SHA-256 of every field but Seq and the hash itself, in a fixed binary
// form: the server tells by it whether a seq it already holds came with the
// same result (sent again) or with another (the station's clock went back).
QByteArray OutboxContentHash(const TOutboxResult &Result);

// The result a poll entered: its record and the reply it was accepted in,
// the texts it put into the journal's row Row of JournalFileName. EnteredAt
// is the record's time (when the reply was accepted), so that the same
// result read back from the result log gives the same record. Seq and
// ContentHash are the outbox's to fill.
TOutboxResult OutboxResultOf(const TMeasResult &State, const QByteArray &Reply, const QStringList &JournalTexts,
                             const QString &JournalFileName, int JournalRow);
