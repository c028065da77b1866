#pragma once

// The journal's results and labels into the outbox: each result entered
// goes in after the result log has it, each label the operator commits goes
// in as a label of the result whose row it was typed into (found by the
// row's texts, so that a journal opened again from its file finds its
// results too), and at start-up the newest result the log holds goes in when
// a kill came between the log's write and the outbox's. Whether the analyzer
// may be acknowledged waits for the outbox too, once it is open; an outbox
// that cannot be opened leaves the station as it was without it.

#include "app/durability/ResultLog.h"
#include "app/forwarding/Outbox.h"

#include <QObject>
#include <QString>
#include <QStringList>

class JournalModel;

class TJournalOutbox : public QObject {
    Q_OBJECT
public:
    // Model: the journal whose labels are watched; connect after the
    // result log, so that a label reaches the log first.
    TJournalOutbox(JournalModel &Model, const QString &FileName, QObject *Parent = nullptr);

    // Start-up, once the result log is recovered: opens the outbox and adds
    // the newest result and the newest label of Logged (the log as read
    // before recovery) when the outbox lacks them. What Open found, for the
    // operator.
    TOutboxOpening Open(const TResultLogContents &Logged);

    // A result entered into journal row Row of JournalFileName, with the
    // label the row holds already.
    void EnterResult(int Row, const QStringList &TextsFromColumn2, const TPollSnapshot &Poll,
                     const QString &JournalFileName);
    // Whether the outbox holds every result, or cannot be used at all;
    // writes what it owes first.
    bool Secure();

    TOutbox &Outbox() { return FOutbox; }

    // A row's texts from column 2 on, as a result put them there.
    static QStringList RowTexts(const JournalModel &Model, int Row);

signals:
    // A result or a label went into the outbox (or waits to): something
    // for the central database.
    void RecordAdded();

private:
    void LabelEdited(int Row);
    // The row's label, when its result's newest label in the outbox differs.
    void AddLabelIfMissing(int Row);

    JournalModel &FModel;
    TOutbox FOutbox;
};
