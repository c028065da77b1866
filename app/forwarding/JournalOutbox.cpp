#include "app/forwarding/JournalOutbox.h"

#include "journal/JournalModel.h"

#include <QDateTime>

#include <algorithm>

namespace {

QDateTime NowWithOffset()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc());
}

} // namespace

TJournalOutbox::TJournalOutbox(JournalModel &Model, const QString &FileName, QObject *Parent)
    : QObject(Parent), FModel(Model), FOutbox(FileName)
{
    connect(&FModel, &JournalModel::LabelEdited, this, [this](int Row, const QString &) { LabelEdited(Row); });
}

TOutboxOpening TJournalOutbox::Open(const TResultLogContents &Logged)
{
    const TOutboxOpening opening = FOutbox.Open();
    if (!FOutbox.Available())
        return opening;
    // Only the newest can be missing: the analyzer gives the next result
    // only after this one's acknowledgement, which waited for the outbox.
    const auto newest = std::find_if(Logged.Records.rbegin(), Logged.Records.rend(), [](const TResultLogRecord &R) {
        return R.Kind == TResultLogRecord::TKind::Result && R.Poll;
    });
    if (newest != Logged.Records.rend()) {
        const TCentralResult result = OutboxResultOf(newest->Poll->State, newest->Poll->LastReply, newest->Texts,
                                                     Logged.JournalFileName, newest->Row);
        try {
            if (!FOutbox.HasResult(result.EnteredAt, result.RawReply))
                FOutbox.AddResult(result);
        } catch (const EOutbox &) {
            // Unreadable now: a result added twice would cost more than one the
            // journal and the log hold anyway.
        }
    }
    // Likewise only the newest label can be missing (the log takes a label
    // just before the outbox does), and a label typed ahead into the row
    // the newest result went into, with that result.
    if (newest != Logged.Records.rend())
        AddLabelIfMissing(newest->Row);
    const auto label = std::find_if(Logged.Records.rbegin(), Logged.Records.rend(),
                                    [](const TResultLogRecord &R) { return R.Kind == TResultLogRecord::TKind::Label; });
    if (label != Logged.Records.rend() && (newest == Logged.Records.rend() || label->Row != newest->Row))
        AddLabelIfMissing(label->Row);
    return opening;
}

void TJournalOutbox::EnterResult(int Row, const QStringList &TextsFromColumn2, const TPollSnapshot &Poll,
                                 const QString &JournalFileName)
{
    const qint64 seq =
        FOutbox.AddResult(OutboxResultOf(Poll.State, Poll.LastReply, TextsFromColumn2, JournalFileName, Row));
    // A label typed into the row before its result came found no result
    // then: it goes now, with it.
    const QString label = FModel.Cell(JournalModel::LabelColumn, Row);
    if (!label.isEmpty())
        FOutbox.AddLabel(seq, label, NowWithOffset());
    emit RecordAdded();
}

bool TJournalOutbox::Secure()
{
    return FOutbox.Retry() || !FOutbox.Available();
}

QStringList TJournalOutbox::RowTexts(const JournalModel &Model, int Row)
{
    QStringList texts;
    for (int column = 2; column < JournalModel::ColCount; ++column)
        texts.append(Model.Cell(column, Row));
    // A result's texts end with its last value.
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

void TJournalOutbox::AddLabelIfMissing(int Row)
{
    if (Row < 1 || Row >= FModel.RowCount())
        return;
    const std::optional<qint64> result = FOutbox.FindResultSeq(RowTexts(FModel, Row));
    const QString label = FModel.Cell(JournalModel::LabelColumn, Row);
    if (result && FOutbox.LabelOf(*result).value_or(QString()) != label)
        FOutbox.AddLabel(*result, label, NowWithOffset());
}

void TJournalOutbox::LabelEdited(int Row)
{
    const std::optional<qint64> result = FOutbox.FindResultSeq(RowTexts(FModel, Row));
    if (!result)
        return;
    FOutbox.AddLabel(*result, FModel.Cell(JournalModel::LabelColumn, Row), NowWithOffset());
    emit RecordAdded();
}
