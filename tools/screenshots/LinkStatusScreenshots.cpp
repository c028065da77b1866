// linkstatus_screenshots: renders the main window in each state of the link's
// status bar, reached by real polling runs against the analyzer emulator, for
// a check by eye. Writes <folder>/link-<n>-<state>.png.
// Usage: linkstatus_screenshots [folder]   (default /tmp; run it under
// xvfb-run, or with QT_QPA_PLATFORM=offscreen)

#include "app/link/LinkStatusBar.h"
#include "app/window/MainWindow.h"
#include "app/window/NivaraApplication.h"
#include "app/window/NumberEdit.h"
#include "tests/support/AnalyzerPort.h"
#include "tests/support/WaitFor.h"
#include "tools/screenshots/Screenshots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// The emulator answers group 3 with these four values at a 1 ms interval; each scene below copies
// this configuration and changes one flag.
Emulator::TEmulatorConfig Analyzer()
{
    Emulator::TEmulatorConfig config;
    config.Values = {21.5, 3.52, 8.61, 1028.4};
    config.GroupNumber = 3;
    config.Interval = std::chrono::milliseconds(1);
    return config;
}

} // namespace

int main(int argc, char **argv)
{
    TNivaraApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Nivara"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QDir out = ScreenshotFolder(argc, argv, QStringLiteral("/tmp"));

    Emulator::TFakeClock clock;
    // The poller reads both its clocks from this fake clock, so each state is reached by calling
    // Advance rather than by waiting.
    clock.Set(45'000.0 + 8.5 / 24);
    QTemporaryDir folder;
    TMainWindow form(ScreenshotWindowSetup(folder, "ttyS0,ttyUSB0"));
    form.Poller->SetClock(clock.AsClock());
    form.Poller->SetMonotonicClock(clock.AsMonotonicClock());
    // Shortens the wait between reconnect attempts during the port-lost scene.
    form.Poller->SetReconnectInterval(std::chrono::milliseconds(200));
    form.show();
    WaitFor([&] { return form.isVisible(); }, 2000);

    int shot = 0;
    bool ok = true;
    // Refresh comes before the grab so the bar reflects any clock advance since its last update.
    // Files are numbered in call order, for example the first call writes link-1-off.png. Once any
    // save fails, ok stays false.
    const auto save = [&](const char *State) {
        form.LinkStatus->Refresh();
        LetPaint();
        const QString name = out.filePath(QStringLiteral("link-%1-%2.png").arg(++shot).arg(QLatin1String(State)));
        const bool saved = form.grab().save(name);
        std::printf("%s %s: %s\n", saved ? "wrote" : "could not write", qPrintable(name),
                    qPrintable(form.LinkStatus->Text()));
        ok = ok && saved;
    };
    // Sets the port and device, then triggers polling to start it.
    const auto run = [&](const QString &Port, int Device) {
        form.Poller->SetPortName(Port);
        form.DeviceNumberEdit->SetValue(Device);
        form.actPolling->trigger();
    };
    // The action toggles polling, so it is triggered only while active. The wait for an inactive
    // poller lets the next scene start from off.
    const auto stop = [&] {
        if (form.Poller->Active())
            form.actPolling->trigger();
        WaitFor([&] { return !form.Poller->Active(); });
    };

    {
        // The description as the port menu's owner will hand it over.
        Emulator::PtyAnalyzer analyzer(Analyzer());
        // With polling never started, the bar shows the emulator's port and the description passed
        // by hand.
        form.Poller->SetPortName(PortName(analyzer));
        form.DeviceNumberEdit->SetValue(1);
        form.LinkStatus->SetPort(PortName(analyzer), QStringLiteral("FTDI FT232R USB UART"));
        save("off");
        form.DeviceNumberEdit->SetValue(0);
        save("cannot-start-device-0");
    }
    // The emulator's scope has ended, so this port name is not served by any emulator.
    form.Poller->SetPortName(QStringLiteral("ttyUSB7"));
    form.DeviceNumberEdit->SetValue(1);
    save("cannot-start-port-absent");

    {
        Emulator::PtyAnalyzer analyzer(Analyzer());
        run(PortName(analyzer), 1);
        // Waits until a result row has been entered and acknowledged.
        WaitFor([&] { return form.Journal().Model().RowCount() > 2 && !form.PollState.AckPending; });
        clock.Advance(23);
        save("waiting");
        stop();
    }
    // Moves the clock between scenes.
    clock.Advance(130);
    {
        Emulator::TEmulatorConfig config = Analyzer();
        // The emulator never answers, so the poller stays in fetching; later advances of 25 and 47
        // bring the bar to its no-answer states.
        config.NoAnswer = true;
        Emulator::PtyAnalyzer analyzer(config);
        run(PortName(analyzer), 1);
        WaitFor([&] { return analyzer.Fetches() >= 1; });
        save("fetching");
        clock.Advance(25);
        save("no-answer");
        clock.Advance(47);
        save("no-answer-operator");
        stop();
    }
    {
        Emulator::TEmulatorConfig config = Analyzer();
        // Waits for a second fetch so the wrong echo has been seen.
        config.WrongEcho = true;
        Emulator::PtyAnalyzer analyzer(config);
        run(PortName(analyzer), 1);
        WaitFor([&] { return analyzer.Fetches() >= 2; });
        clock.Advance(4);
        save("refused");
        stop();
    }
    {
        const QString link = folder.filePath(QStringLiteral("analyzer"));
        Emulator::TEmulatorConfig config = Analyzer();
        // The emulator vanishes after one frame. The poller opens it through a symlink in the
        // temporary folder, and the wait is for the PortLost phase.
        config.VanishAfterFrames = 1;
        Emulator::PtyAnalyzer analyzer(config);
        QFile::link(PortName(analyzer), link);
        clock.Advance(130);
        run(link, 1);
        WaitFor([&] { return form.Poller->LinkSnapshot().Phase == TLinkPhase::PortLost; });
        clock.Advance(7);
        save("port-lost");
        stop();
    }
    // Pictures the bar after all runs have stopped.
    save("off-after-runs");

    // The runs entered results, so the journal's modified flag is cleared before closing.
    form.Journal().SetJournalModified(false);
    form.close();
    // The exit code is 1 when any picture could not be written.
    return ok ? 0 : 1;
}
