#pragma once

// The outbox keeps each result entered and each label committed as the
// central database takes them (central/CentralRecords.h), so that what waits
// on disk and what is sent are one record. This makes a result's record
// from the poll that entered it.

#include "analyzer/Poller.h"
#include "central/CentralRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The result a poll entered: its record and the reply it was accepted in,
// the texts it put into the journal's row Row of JournalFileName. EnteredAt
// is the record's time (when the reply was accepted), so that the same
// result read back from the result log gives the same record. Seq and
// ContentHash are the outbox's to fill.
TCentralResult OutboxResultOf(const TMeasResult &State, const QByteArray &Reply, const QStringList &JournalTexts,
                              const QString &JournalFileName, int JournalRow);
