// analyzer-emulator: a milk analyzer on a pseudo-terminal, for tests, demos
// and operator training without the instrument.

#include "tools/analyzer-emulator/EmulatorOptions.h"
#include "tools/analyzer-emulator/PtyRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

// Points at the runner only while it exists and serves: it is set just before the handlers are
// installed and cleared after Wait, so a signal outside that span finds null and does nothing.
Emulator::PtyRunner *gRunner = nullptr;

// Only forwards to RequestStop, the runner call the header offers for signal handlers; C linkage
// to match the handler type sigaction takes.
extern "C" void OnSignal(int)
{
    if (gRunner)
        gRunner->RequestStop();
}

// The seconds come from strftime and the milliseconds are appended at the end it reports; for
// example, 1234 ms past an epoch second gives ".234", or ".234" after 1.234 s.
std::string Timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char text[48];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms));
    return text;
}

// Replaces a symlink left at that path (by an earlier run, whatever it points
// to) but never a real file.
bool MakeLink(const std::string &Link, const std::string &Target)
{
    // readlink succeeds only on a symlink, so only a link is unlinked; a regular file stays,
    // symlink then fails and the error is printed.
    char existing[PATH_MAX];
    if (::readlink(Link.c_str(), existing, sizeof existing) >= 0)
        ::unlink(Link.c_str());
    if (::symlink(Target.c_str(), Link.c_str()) != 0) {
        std::fprintf(stderr, "analyzer-emulator: cannot link %s: %s\n", Link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Removes the link only while it still points at this run's slave path, so a link another run has
// put there since is left alone.
void RemoveLink(const std::string &Link, const std::string &Target)
{
    char existing[PATH_MAX];
    const ssize_t n = ::readlink(Link.c_str(), existing, sizeof existing - 1);
    if (n >= 0 && std::string(existing, static_cast<size_t>(n)) == Target)
        ::unlink(Link.c_str());
}

} // namespace

// Exits with 2 for bad options, 1 when the log, the link or the pseudo-terminal cannot be set up,
// and 0 after a stop or the emulator vanishing.
int main(int argc, char **argv)
{
    Emulator::TRunOptions options;
    try {
        options = Emulator::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "analyzer-emulator: %s\nTry 'analyzer-emulator --help'.\n", e.what());
        return 2;
    }
    if (options.Help) {
        std::fputs(Emulator::UsageText().c_str(), stdout);
        return 0;
    }

    std::FILE *log = stderr;
    if (!options.LogPath.empty()) {
        log = std::fopen(options.LogPath.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "analyzer-emulator: cannot open log %s: %s\n", options.LogPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    // Each line is stamped and flushed at once, so a file or terminal following the log sees it
    // immediately.
    const auto writeLog = [log](const std::string &line) {
        std::fprintf(log, "%s %s\n", Timestamp().c_str(), line.c_str());
        std::fflush(log);
    };

    try {
        Emulator::AnalyzerEmulator emulator(options.Config, Emulator::Clock::now());
        // A refused pseudo-terminal throws std::system_error, caught below as exit 1.
        Emulator::PtyRunner runner(emulator, writeLog);
        const std::string &path = runner.SlavePath();
        if (!options.LinkPath.empty() && !MakeLink(options.LinkPath, path))
            return 1;

        gRunner = &runner;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        // SIGHUP is handled too, so closing the terminal also ends serving in order and the link
        // is removed.
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaction(sig, &sa, nullptr);

        writeLog("device " + std::to_string(options.Config.DevNumber) + ", " +
                 std::to_string(options.Config.Values.size()) + " values, on " + path);
        // The slave path alone goes to stdout for a script to read; the flush matters when stdout
        // is a pipe and thus block-buffered.
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);

        runner.Start();
        runner.Wait();
        // Cleared before the runner is destroyed at the block's end, so a late signal cannot reach
        // it.
        gRunner = nullptr;
        writeLog(runner.Vanished() ? "vanished" : "stopped");
        if (!options.LinkPath.empty())
            RemoveLink(options.LinkPath, path);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "analyzer-emulator: %s\n", e.what());
        return 1;
    }
    return 0;
}
