/*
 * Turns the poller's link snapshot, the two clocks and the port fields into the state and texts
 * the status bar shows. DescribeLink first writes the port text, then picks the state: DescribeRun
 * for an active run, otherwise CannotStartReason or Off. After that it adds the results line and a
 * tooltip made of the advice, the counters and the port's last error. DescribeRun tries its causes
 * in a fixed order (run phase, withheld acknowledgement, shut gate, refused replies, silence past
 * the setting), and the first that holds decides the state. Durations use the monotonic clock; the
 * gate and the day of results use the local one.
 */
#include "app/link/LinkRules.h"

#include "analyzer/Poller.h"
#include "analyzer/RecordTime.h"
#include "app/texts/ProgramTexts.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Whole seconds from Since to now on the monotonic clock; 0 without a Since.
int SecondsSince(const TLinkInput &In, const std::optional<TLinkInstant> &Since)
{
    if (!Since)
        return 0;
    // floor drops a partial second, so 2.9 s gives 2; a Since later than now clamps to 0.
    const auto Elapsed = std::chrono::floor<std::chrono::seconds>(In.MonotonicNow - *Since).count();
    return int(std::clamp<int64_t>(Elapsed, 0, INT32_MAX));
}

QString Duration(int Seconds)
{
    if (Seconds < 60)
        return ProgramTexts::sLinkSeconds().arg(Seconds);
    // For example, 125 seconds passes 2 minutes and 5 seconds to the text.
    return ProgramTexts::sLinkMinutes().arg(Seconds / 60).arg(Seconds % 60);
}

// In short for the bar, at length for its tooltip.
std::pair<QString, QString> RefusalCause(AnalyzerProtocol::TReplyVerdict Verdict)
{
    using AnalyzerProtocol::TReplyVerdict;
    switch (Verdict) {
    case TReplyVerdict::WrongEcho: return {ProgramTexts::sLinkRefusedEcho(), ProgramTexts::sLinkRefusedEchoLong()};
    case TReplyVerdict::WrongLength:
        return {ProgramTexts::sLinkRefusedLength(), ProgramTexts::sLinkRefusedLengthLong()};
    case TReplyVerdict::OwnRequest:
        return {ProgramTexts::sLinkRefusedOwnRequest(), ProgramTexts::sLinkRefusedOwnRequestLong()};
    // Any verdict not listed above gets the noise texts.
    default: return {ProgramTexts::sLinkRefusedNoise(), ProgramTexts::sLinkRefusedNoiseLong()};
    }
}

// The state of a run, and the seconds that go with it.
void DescribeRun(const TLinkInput &In, const TLinkSettings &Settings, TLinkStatus &Out)
{
    const TLinkSnapshot &Link = In.Link;
    switch (Link.Phase) {
    case TLinkPhase::Off: // the run has ended; the window hears of it next
    case TLinkPhase::Opening:
        Out.State = TLinkState::Opening;
        Out.StateText = ProgramTexts::sLinkOpening();
        return;
    case TLinkPhase::PortLost:
        Out.State = TLinkState::PortLost;
        // Seconds counts from the loss, and NeedsOperator is set at once rather than after
        // OperatorAfterSeconds.
        Out.Seconds = SecondsSince(In, Link.PortLostSince);
        Out.StateText = ProgramTexts::sLinkPortLost().arg(Duration(Out.Seconds));
        Out.Advice = ProgramTexts::sLinkAdvicePortLost();
        Out.NeedsOperator = true;
        return;
    case TLinkPhase::Polling: break;
    }
    // Before the gate: the result would be lost with the program, and only
    // room on a disk lets polling go on.
    if (Link.AckWithheld) {
        Out.State = TLinkState::AckWithheld;
        Out.StateText = ProgramTexts::sLinkAckWithheld();
        Out.Advice = ProgramTexts::sLinkAdviceAckWithheld();
        Out.NeedsOperator = true;
        return;
    }
    // The poller's gate, read the way it reads it.
    const double ElapsedMs = TPoller::GateElapsedMs(In.Now, Link.GateReference);
    if (TPoller::GateShut(ElapsedMs)) {
        Out.State = TLinkState::Waiting;
        // ceil keeps the count at 1 or more while the gate is shut; with a 125000 ms interval,
        // 124200 ms elapsed leaves 800 ms, shown as 1 second.
        Out.Seconds = int(std::ceil((TPoller::kFetchIntervalMs - ElapsedMs) / 1000));
        Out.StateText = ProgramTexts::sLinkWaiting().arg(Duration(Out.Seconds));
        // The note is appended only while an acknowledgement is pending and at least one has
        // already been missed.
        if (Link.AckPending && Link.AcksMissed > 0)
            Out.StateText += ProgramTexts::sLinkAckMissing();
        return;
    }
    // Computed once, so both branches below and the operator check use the same figure; it is 0
    // without UnansweredSince.
    const int Unanswered = SecondsSince(In, Link.UnansweredSince);
    // Refused is tried before NoAnswer, so refused replies show as refused even before
    // NoAnswerAfterSeconds has passed.
    if (Link.UnansweredSince && Link.LastVerdict != AnalyzerProtocol::TReplyVerdict::NoReply &&
        Link.LastVerdict != AnalyzerProtocol::TReplyVerdict::Accepted) {
        Out.State = TLinkState::Refused;
        Out.Seconds = Unanswered;
        const auto [Short, Long] = RefusalCause(Link.LastVerdict);
        Out.StateText = ProgramTexts::sLinkRefused().arg(Short, Duration(Unanswered));
        Out.Advice = ProgramTexts::sLinkAdviceRefused().arg(Long);
    } else if (Link.UnansweredSince && Unanswered >= Settings.NoAnswerAfterSeconds) {
        Out.State = TLinkState::NoAnswer;
        Out.Seconds = Unanswered;
        Out.StateText = ProgramTexts::sLinkNoAnswer().arg(Duration(Unanswered));
        Out.Advice = ProgramTexts::sLinkAdviceNoAnswer();
    } else {
        Out.State = TLinkState::Fetching;
        Out.StateText = ProgramTexts::sLinkFetching();
        // Returning here keeps NeedsOperator false while fetching.
        return;
    }
    // Strictly greater: with the default 60, a link unanswered for 60 s does not yet need the
    // operator, but one unanswered for 61 s does.
    Out.NeedsOperator = Unanswered > Settings.OperatorAfterSeconds;
}

} // namespace

std::pair<QString, QString> CannotStartReason(const QString &Port, bool PortPresent, uint16_t DevNumber)
{
    // Device 0 is no address: the run would end before its first fetch.
    if (DevNumber == 0)
        return {ProgramTexts::sLinkReasonDevice0(), ProgramTexts::sLinkAdviceDevice0()};
    // trimmed, so a name of only spaces counts as none; device 0 is tested first and is reported
    // even when the port is also missing.
    if (Port.trimmed().isEmpty())
        return {ProgramTexts::sLinkReasonNoPort(), ProgramTexts::sLinkAdviceNoPort()};
    if (!PortPresent)
        return {ProgramTexts::sLinkReasonPortAbsent().arg(Port), ProgramTexts::sLinkAdvicePortAbsent()};
    return {};
}

TLinkStatus DescribeLink(const TLinkInput &In, const TLinkSettings &Settings)
{
    TLinkStatus Out;
    // Each of the three forms ends with the device number.
    if (In.PortName.isEmpty())
        Out.PortText = ProgramTexts::sLinkNoPort().arg(In.DevNumber);
    else if (In.PortDescription.isEmpty())
        Out.PortText = ProgramTexts::sLinkPort().arg(In.PortName).arg(In.DevNumber);
    else
        Out.PortText = ProgramTexts::sLinkPortDescribed().arg(In.PortName, In.PortDescription).arg(In.DevNumber);

    // A run in any phase is described by DescribeRun, so the start checks below apply only while
    // polling is off.
    if (In.Active) {
        DescribeRun(In, Settings, Out);
    } else if (const auto [Reason, Advice] = CannotStartReason(In.PortName, In.PortPresent, In.DevNumber);
               !Reason.isEmpty()) {
        Out.State = TLinkState::CannotStart;
        Out.StateText = ProgramTexts::sLinkCannotStart().arg(Reason);
        Out.Advice = Advice;
    } else {
        Out.State = TLinkState::Off;
        Out.StateText = ProgramTexts::sLinkOff();
    }

    // A time of 0 means no result yet, so the line shows only the count.
    if (In.LastResultTime == 0) {
        Out.ResultsText = ProgramTexts::sLinkResults().arg(In.ResultCount);
    } else {
        // The date only when it is not today's.
        const QDateTime When = DateTimeFromRecordTime(In.LastResultTime);
        // Both times go through the same conversion, so today is judged on the same local
        // calendar.
        const bool Today = When.date() == DateTimeFromRecordTime(In.Now).date();
        Out.ResultsText =
            ProgramTexts::sLinkResultsLast()
                .arg(In.ResultCount)
                .arg(When.toString(Today ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    }

    const TLinkSnapshot &Link = In.Link;
    // The advice, when there is any, leads the tooltip on its own line, before the counters.
    if (!Out.Advice.isEmpty())
        Out.Details = Out.Advice + QLatin1Char('\n');
    Out.Details += ProgramTexts::sLinkCounters()
                       .arg(Link.Fetches)
                       .arg(Link.Refused)
                       .arg(Link.AcksConfirmed)
                       .arg(Link.AcksMissed)
                       .arg(Link.Reopens);
    // The port error line is added only when the snapshot holds one.
    if (!Link.LastPortError.empty())
        Out.Details +=
            QLatin1Char('\n') + ProgramTexts::sLinkPortError().arg(QString::fromStdString(Link.LastPortError));
    return Out;
}
