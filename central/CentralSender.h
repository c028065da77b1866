#pragma once

// Hands a station's queued results and labels to the central database:
// a batch in one transaction, each record added unless the server holds its
// identity (station, seq) already, so that a batch sent again changes
// nothing. The answer says which records the server now holds as sent and
// which identities it holds with another content (the station numbers those
// anew). Throws ECentral when the batch did not go through: nothing of it
// stays, and sending it again is always safe.

#include "central/CentralConnection.h"
#include "central/CentralRecords.h"

#include <QByteArray>

#include <span>
#include <vector>

struct TCentralBatchOutcome {
    std::vector<qint64> Confirmed;   // the server holds these as sent, now or from before
    std::vector<qint64> Conflicting; // the server holds another content under these
};

// An identity the server holds for the station, with its content's hash.
struct TCentralHeld {
    qint64 Seq = 0;
    QByteArray ContentHash;
    bool operator==(const TCentralHeld &) const = default;
};

class TCentralSender {
public:
    // Over a connection the station has opened; it must stay open while the
    // sender is used (a connection opened again is fine).
    explicit TCentralSender(TCentralConnection &Connection);

    // A batch is a few statements, each bound by the link's statement time
    // limit (30 s unless the connection string says otherwise): a batch should
    // be what the link carries in a few seconds (a thousand results are some
    // 0.6 MB). Results newer than all the server holds for the station go
    // straight into its partition (COPY), the fastest way in; others through
    // a staging table, checked row by row against what the server holds.
    //
    // Throws std::invalid_argument, before anything is sent, for a record the
    // server would refuse: a seq below 1 or twice in the batch, a value count
    // beyond 12, a time that is not valid. A result without its content hash
    // gets it computed.
    TCentralBatchOutcome SendBatch(std::span<const TCentralResult> Results, std::span<const TCentralLabel> Labels);

    // The identities the server holds for this station from FromSeq on, in
    // order, at most Limit of them.
    std::vector<TCentralHeld> ServerHas(qint64 FromSeq, int Limit = 100'000);
    // The highest seq the server holds for this station; 0 for none.
    qint64 MaxSeq();

private:
    TCentralBatchOutcome Send(std::span<const TCentralResult> Results, std::span<const TCentralLabel> Labels,
                              bool MayCopyStraight);

    TCentralConnection &FConnection;
};
