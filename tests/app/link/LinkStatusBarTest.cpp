// The bar's fields, its warning colour and the alert: once per entry into a
// state that needs the operator, not at every refresh.

#include "app/link/LinkStatusBar.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr double kNow = 45'000.5;
// One second in days, the unit of Now, as in the link rules' tests.
constexpr double kSecond = 1.0 / 86'400;

TEST(LinkStatusBar, AlertsOncePerEntryIntoAStateThatNeedsTheOperator)
{
    TLinkInput in;
    in.Active = true;
    in.Now = kNow;
    in.MonotonicNow = TLinkInstant(10h);
    in.PortName = QStringLiteral("ttyUSB0");
    in.DevNumber = 1;
    in.Link.Phase = TLinkPhase::Polling;
    // Time passing moves both clocks.
    const auto Pass = [&](std::chrono::seconds Duration) {
        in.Now += Duration.count() * kSecond;
        // Pass moves both clocks alike; steps that change only in.Now stand for the wall clock
        // being set.
        in.MonotonicNow += Duration;
    };

    TLinkStatusBar bar;
    int alerts = 0;
    // Counts each alert and checks it is raised on the bar itself.
    bar.SetAlert([&](QWidget *Window) {
        EXPECT_EQ(Window, &bar);
        ++alerts;
    });
    // The source captures in by reference, so each Refresh reads the step's latest change.
    bar.SetSource([&] { return in; });
    // The state label is found by its object name; a non-empty style sheet is how the warning
    // colour shows.
    const auto *state = bar.findChild<QLabel *>(QStringLiteral("LinkState"));
    ASSERT_NE(state, nullptr);

    struct Step {
        const char *what;
        std::function<void()> change;
        int alerts;
        bool warning;
    };
    // alerts is the running total expected after each step, warning whether the state label is
    // coloured.
    const Step steps[] = {
        {"fetching", [] {}, 0, false},
        {"silent 30 s", [&] { in.Link.UnansweredSince = in.MonotonicNow - 30s; }, 0, false},
        {"silent 61 s", [&] { in.Link.UnansweredSince = in.MonotonicNow - 61s; }, 1, true},
        {"still silent", [&] { Pass(5s); }, 1, true},
        // Setting the wall clock neither ends the state nor enters it anew.
        {"still silent, clock set back an hour", [&] { in.Now -= 3600 * kSecond; }, 1, true},
        {"answered",
         [&] {
             in.Link.UnansweredSince.reset();
             // No silence and a fresh gate reference leave the gate shut, so the warning goes.
             in.Link.GateReference = in.Now;
         },
         1, false},
        {"port lost",
         [&] {
             in.Link.Phase = TLinkPhase::PortLost;
             // A lost port needs the operator from its first second, so it alerts at once.
             in.Link.PortLostSince = in.MonotonicNow;
         },
         2, true},
        {"still lost", [&] { Pass(3s); }, 2, true},
        {"still lost, clock set forward a day", [&] { in.Now += 86'400 * kSecond; }, 2, true},
        {"reopened, then silent for long",
         [&] {
             in.Link.Phase = TLinkPhase::Polling;
             in.Link.PortLostSince.reset();
             in.Link.GateReference = in.Now - 600 * kSecond;
             // From a lost port straight into 90 s of silence: another state that needs the
             // operator, so a third alert, though the warning never went off.
             in.Link.UnansweredSince = in.MonotonicNow - 90s;
         },
         3, true},
        {"stopped", [&] { in.Active = false; }, 3, false},
    };
    for (const Step &step : steps) {
        step.change();
        bar.Refresh();
        // A second Refresh in the same state must not alert again.
        bar.Refresh();
        EXPECT_EQ(alerts, step.alerts) << step.what;
        EXPECT_EQ(!state->styleSheet().isEmpty(), step.warning) << step.what;
        // The label shows the same text as the status the bar holds.
        EXPECT_EQ(state->text(), bar.Status().StateText) << step.what;
    }
}

TEST(LinkStatusBar, ShowsTheDescriptionOfThePortInUse)
{
    TLinkInput in;
    in.PortName = QStringLiteral("ttyUSB0");
    in.DevNumber = 0;
    in.ResultCount = 3;
    TLinkStatusBar bar;
    bar.SetSource([&] { return in; });
    bar.SetPort(QStringLiteral("ttyUSB0"), QStringLiteral("FTDI FT232R"));
    // Fields are joined with a vertical bar: state, port, results.
    EXPECT_EQ(bar.Text(), "Опрос не начнётся: номер прибора 0 | "
                          "Порт ttyUSB0 (FTDI FT232R), прибор 0 | "
                          "Результатов: 3");
    // The can't-start reason stands out, but calls nobody.
    EXPECT_FALSE(bar.findChild<QLabel *>(QStringLiteral("LinkState"))->styleSheet().isEmpty());

    in.PortName = QStringLiteral("ttyS0"); // another port: not that description
    // Refresh reads the new port name; the description given for ttyUSB0 is not shown for ttyS0.
    bar.Refresh();
    EXPECT_TRUE(bar.Text().contains(" | Порт ttyS0, прибор 0 | "));
}

} // namespace
