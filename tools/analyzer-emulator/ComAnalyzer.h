#pragma once

// The counterpart of PtyAnalyzer on Windows: an emulator served on a
// null-modem pair (ComRunner.h), with a record of the exchange.

#include "tools/analyzer-emulator/ComRunner.h"

#include <mutex>
#include <string>
#include <vector>

namespace Emulator {

// An emulator on a pair, with a record of the exchange that any thread may
// read.
class TComAnalyzer {
public:
    // Serves at once. Log, when given, gets the runner's log lines.
    explicit TComAnalyzer(TEmulatorConfig Config, TComRunner::LogSink Log = {});

    // The port the station opens.
    const std::string &Path() const { return FRunner.StationPort(); }

    // Everything so far, in the order it happened on the line.
    std::vector<TLineEvent> Events() const;
    int Count(TLineEvent::TKind Kind) const;
    int Fetches() const { return Count(TLineEvent::TKind::Fetch); }
    int Acks() const { return Count(TLineEvent::TKind::Ack); }

    TComRunner &Runner() { return FRunner; }

private:
    void Record(const TLineEvent &Event);

    mutable std::mutex FMutex; // guards FEvents
    std::vector<TLineEvent> FEvents;
    AnalyzerEmulator FEmulator;
    TComRunner FRunner; // last: stops serving before the rest goes
};

} // namespace Emulator
