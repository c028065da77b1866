#pragma once

// What a station forwards to the central database: each result entered into
// its journal and each sample label typed, numbered from one sequence per
// station, so that (station, seq) identifies either. The station's outbox
// keeps these until the server has confirmed them; the sender hands them
// over. A record carries a hash of its content, so that the same identity
// sent with other content (a station that lost its outbox and numbers from
// the start again) is told apart instead of taken for the record it names.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

inline constexpr int kCentralMaxValues = 12;

// One value as the analyzer sent it: its eight bytes (the FP8 field) and the
// number they spell, or none when they did not decode.
struct TCentralValue {
    std::array<uint8_t, 8> Raw{};
    std::optional<double> Decoded;
    bool operator==(const TCentralValue &) const = default;
};

struct TCentralResult {
    qint64 Seq = 0;      // the station's own sequence number, from 1
    QDateTime EnteredAt; // when the journal took it, with the station's UTC offset
    uint16_t DevNumber = 0;
    uint16_t Status = 0;
    uint8_t GroupNumber = 0;
    int ValueCount = 0;                                  // 0 to kCentralMaxValues
    std::array<TCentralValue, kCentralMaxValues> Values; // the first ValueCount belong to the result
    QStringList JournalTexts;                            // the row's texts as the journal took them
    QByteArray RawReply;                                 // the analyzer's reply, byte for byte
    QString JournalFileName;
    int JournalRow = 0;
    QByteArray ContentHash; // CentralContentHash of the above, 32 bytes
    bool operator==(const TCentralResult &) const = default;
};

// A sample label typed into a result's row; the newest (by TypedAt, then
// Seq) is the result's label.
struct TCentralLabel {
    qint64 Seq = 0;       // from the same sequence as the results
    qint64 ResultSeq = 0; // the result whose row it was typed into
    QString Label;
    QDateTime TypedAt; // with the station's UTC offset
    bool operator==(const TCentralLabel &) const = default;
};

// SHA-256 over the record's content in one fixed binary form: every field
// but Seq and the hash itself, times as UTC milliseconds with the offset in
// seconds, texts in UTF-8, each length-prefixed, so that no two different
// contents share a form.
QByteArray CentralContentHash(const TCentralResult &Result);
QByteArray CentralContentHash(const TCentralLabel &Label);
