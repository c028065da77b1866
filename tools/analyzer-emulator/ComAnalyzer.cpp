/*
 * Keeps an emulator served on a COM pair from construction on, and records under a mutex each line
 * event the runner reports, so any thread can copy or count them.
 */
#include "tools/analyzer-emulator/ComAnalyzer.h"

#include <algorithm>

namespace Emulator {

TComAnalyzer::TComAnalyzer(TEmulatorConfig Config, TComRunner::LogSink Log)
    : FEmulator(std::move(Config), Clock::now())
    , FRunner(FEmulator, std::move(Log), [this](const TLineEvent &Event) { Record(Event); })
{
    FRunner.Start();
}

// Called on the runner's serving thread.
void TComAnalyzer::Record(const TLineEvent &Event)
{
    std::lock_guard lock(FMutex);
    FEvents.push_back(Event);
}

std::vector<TLineEvent> TComAnalyzer::Events() const
{
    std::lock_guard lock(FMutex);
    return FEvents;
}

int TComAnalyzer::Count(TLineEvent::TKind Kind) const
{
    std::lock_guard lock(FMutex);
    return int(
        std::count_if(FEvents.begin(), FEvents.end(), [Kind](const TLineEvent &Event) { return Event.Kind == Kind; }));
}

} // namespace Emulator
