// The status bar's words for the link to the central database, and when the
// field turns red and asks for the operator's attention.

#include "app/forwarding/ForwardingStatus.h"
#include "app/forwarding/ForwardingStatusField.h"
#include "app/texts/ProgramTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using TState = TForwardingStatus::TState;

// A fixed now makes every expected clock time exact; for example, 5 minutes back is 11:55 and 31
// minutes back is 11:29.
const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 0));

// The oldest waiting item is MinutesAgo before kNow, in whole minutes. For example, Waiting(3, 30)
// puts it at 11:30.
TForwardingStatus Waiting(qint64 Count, int MinutesAgo, TState State = TState::Sending)
{
    TForwardingStatus s;
    s.State = State;
    s.Waiting = Count;
    s.Oldest = kNow.addSecs(-60LL * MinutesAgo);
    return s;
}

} // namespace

TEST(ForwardingView, SaysAtAGlanceWhatWaitsAndTurnsRedAfterHalfAnHour)
{
    TForwardingStatus problem = Waiting(0, 0, TState::Problem);
    problem.Oldest = {};
    problem.Problem = TCentralProblem::WrongPassword;
    problem.Detail = "password authentication failed";
    // The red warning starts only past thirty minutes: 30 minutes back (11:30) stays plain, while
    // 31 minutes back (11:29) warns. A problem with nothing waiting shows the no-link text without
    // warning.
    const struct {
        TForwardingStatus Status;
        QString Text;
        bool Warning;
    } cases[] = {
        {{}, ProgramTexts::sCentralOff(), false},
        {Waiting(0, 0, TState::AllSent), ProgramTexts::sCentralAllSent(), false},
        {Waiting(3, 5),
         ProgramTexts::sCentralWaiting().arg(3).arg(QLocale().toString(QTime(11, 55), QLocale::ShortFormat)), false},
        {Waiting(3, 30),
         ProgramTexts::sCentralWaiting().arg(3).arg(QLocale().toString(QTime(11, 30), QLocale::ShortFormat)), false},
        {Waiting(7, 31, TState::Problem),
         ProgramTexts::sCentralWaiting().arg(7).arg(QLocale().toString(QTime(11, 29), QLocale::ShortFormat)), true},
        {problem, ProgramTexts::sCentralNoLink(), false},
    };
    for (const auto &c : cases) {
        const TForwardingView view = ForwardingView(c.Status, kNow);
        EXPECT_EQ(view.Text, c.Text);
        EXPECT_EQ(view.Warning, c.Warning) << view.Text.toStdString();
    }
    // The tooltip carries both the program's own wording for the problem and the server's raw
    // detail.
    const TForwardingView view = ForwardingView(problem, kNow);
    EXPECT_TRUE(view.ToolTip.contains(ProgramTexts::sCentralProblem(TCentralProblem::WrongPassword)));
    EXPECT_TRUE(view.ToolTip.contains("password authentication failed"));
    // The field is short; its hint says what waits in full.
    EXPECT_TRUE(ForwardingView(Waiting(3, 5), kNow)
                    .ToolTip.contains(ProgramTexts::sCentralWaitingHint().arg(3).arg(
                        QLocale().toString(QTime(11, 55), QLocale::ShortFormat))));
    // A result from yesterday shows its date.
    EXPECT_TRUE(ForwardingView(Waiting(1, 24 * 60), kNow)
                    .Text.contains(QLocale().toString(kNow.date().addDays(-1), QLocale::ShortFormat)));
}

TEST(ForwardingStatusField, AlertsOnceWhenTheOldestCrossesTheThreshold)
{
    TForwardingStatusField field;
    QDateTime now = kNow;
    int alerts = 0;
    // An injected clock and alert let the test move time and count alerts without showing any
    // window.
    field.SetClock([&] { return now; });
    field.SetAlert([&](QWidget *) { ++alerts; });

    // At 29 minutes the item is still under the threshold.
    field.Show(Waiting(2, 29));
    EXPECT_FALSE(field.Warning());
    now = now.addSecs(2 * 60); // the threshold passes with no report from the worker
    field.Refresh();           // what its timer does then
    EXPECT_TRUE(field.Warning());
    // A new report while already red does not alert again, even with an older item, so alerts
    // stays at 1.
    field.Show(Waiting(3, 32));
    EXPECT_EQ(alerts, 1);
    // Once everything is sent, the red and its style sheet are cleared.
    field.Show(Waiting(0, 0, TState::AllSent));
    EXPECT_FALSE(field.Warning());
    EXPECT_TRUE(field.styleSheet().isEmpty());
    // After the clearing, a 45-minute-old item counts as a fresh crossing and alerts a second
    // time.
    field.Show(Waiting(1, 45));
    EXPECT_EQ(alerts, 2);
}
