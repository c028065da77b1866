#pragma once

// The analyzer emulator on Windows: its state machine served on the far end
// of a null-modem pair of COM ports, the station opening the near end, as
// PtyRunner serves a pseudo-terminal on POSIX. The pairs come from NIVARA_TEST_ANALYZER_LINES,
// "COM10-COM11,COM12-COM13" (the station's port, then the analyzer's):
// scripts/test --windows links two pseudo-terminals with socat for each and
// maps them for Wine; on a Windows PC com0com makes such pairs. An analyzer
// takes the first free pair for as long as it lives.

#include "tools/analyzer-emulator/AnalyzerEmulator.h"
#include "tools/analyzer-emulator/FakeClock.h"
#include "tools/analyzer-emulator/LineEvent.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Emulator {

// Plays an AnalyzerEmulator on the far end of a free pair, as PtyRunner does
// on a pseudo-terminal.
class TComRunner {
public:
    using LogSink = std::function<void(const std::string &)>;
    // Called on the serving thread, in the order things happen on the line.
    using EventSink = std::function<void(const TLineEvent &)>;

    // Takes a free pair and opens its far end. Throws std::runtime_error
    // when there is none or it cannot be opened.
    explicit TComRunner(AnalyzerEmulator &Emulator, LogSink Log = {}, EventSink Events = {});
    ~TComRunner();
    TComRunner(const TComRunner &) = delete;
    TComRunner &operator=(const TComRunner &) = delete;

    // The near end: the port the station opens.
    const std::string &StationPort() const { return FStationPort; }

    // Serves the line on a thread of its own until Stop or until the
    // emulator vanishes (it then falls silent: the port stays).
    void Start();
    void Stop();
    bool Vanished() const { return FVanished.load(); }

private:
    void Serve();
    bool SleepUnlessStopped(std::chrono::milliseconds Delay);
    bool WriteAll(const Bytes &Data);
    void Log(const std::string &Text);
    void Report(TLineEvent::TKind Kind, Clock::time_point Time, Bytes Data);

    AnalyzerEmulator &FEmulator;
    LogSink FLog;
    EventSink FEvents;
    size_t FPair = 0;
    std::string FStationPort;
    void *FHandle = nullptr; // the far end's HANDLE
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FVanished{false};
};

} // namespace Emulator
