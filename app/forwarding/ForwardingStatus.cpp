/*
 * Turns a forwarding status into the status bar's text, tooltip and warning flag, showing times of
 * today as clock time and any other with its date.
 */
#include "app/forwarding/ForwardingStatus.h"

#include "app/texts/ProgramTexts.h"

#include <QLocale>

namespace {

// A time of today by its clock time, any other with its date.
QString WhenText(const QDateTime &When, const QDateTime &Now)
{
    const QLocale locale;
    const QDateTime local = When.toLocalTime();
    // Compared in local time: a record from late yesterday shows its date even when only minutes
    // old.
    if (local.date() == Now.toLocalTime().date())
        return locale.toString(local.time(), QLocale::ShortFormat);
    return locale.toString(local, QLocale::ShortFormat);
}

} // namespace

TForwardingView ForwardingView(const TForwardingStatus &Status, const QDateTime &Now, qint64 WarnAfterSecs)
{
    using namespace ProgramTexts;
    using TState = TForwardingStatus::TState;
    TForwardingView view;
    // Off gives just the text, with no tooltip and no warning.
    if (Status.State == TState::Off) {
        view.Text = sCentralOff();
        return view;
    }
    QStringList tip;
    // The field stays short beside the poll's fields; its hint says it whole.
    if (Status.Waiting > 0 && Status.Oldest.isValid()) {
        view.Text = sCentralWaiting().arg(Status.Waiting).arg(WhenText(Status.Oldest, Now));
        tip << sCentralWaitingHint().arg(Status.Waiting).arg(WhenText(Status.Oldest, Now));
        // Warning is set only here. With the default 1800 s, an oldest record 31 minutes old gives
        // 1860 > 1800.
        view.Warning = Status.Oldest.secsTo(Now) > WarnAfterSecs;
    } else if (Status.State == TState::Problem) {
        view.Text = sCentralNoLink();
    } else if (Status.State == TState::Connecting) {
        view.Text = sCentralConnecting();
    } else {
        view.Text = sCentralAllSent();
    }
    if (Status.State == TState::Problem) {
        // An outbox problem replaces the server problem's wording.
        tip << (Status.OutboxProblem ? sCentralOutboxProblem() : sCentralProblem(Status.Problem));
        if (!Status.Detail.trimmed().isEmpty())
            tip << Status.Detail.trimmed();
    }
    if (Status.LastConfirmed.isValid())
        tip << sCentralLastConfirmed().arg(WhenText(Status.LastConfirmed, Now));
    view.ToolTip = tip.join(QLatin1Char('\n'));
    return view;
}
