/*
 * Serves an AnalyzerEmulator on the far COM port of a null-modem pair claimed from a process-wide
 * pool, which reads the NIVARA_TEST_ANALYZER_LINES environment variable once. The constructor
 * claims a pair and opens and configures its far end. Start then runs Serve on a thread that polls
 * the port with reads that return at once. Serve feeds the bytes to the emulator, writes each
 * reply piece and reports frames and replies to the sinks. Stop sets a flag that the loop and its
 * sleeps check; the destructor stops, closes the port and returns the pair to the pool.
 */
#include "tools/analyzer-emulator/ComRunner.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Emulator {

namespace {

// One entry of the list: Station is the port the station opens, Far the one this runner opens.
struct TPair {
    std::string Station, Far;
};

// The pairs of NIVARA_TEST_ANALYZER_LINES, and which of them an analyzer holds.
class TPairPool {
public:
    // Splits the variable on commas, and each entry at its first dash: "COM10-COM11,COM12-COM13"
    // gives {COM10, COM11} and {COM12, COM13}. Entries with no dash, such as empty ones between
    // two commas, are skipped, and an unset variable gives no pairs.
    TPairPool()
    {
        const char *lines = std::getenv("NIVARA_TEST_ANALYZER_LINES");
        std::string text = lines ? lines : "";
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(',', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string pair = text.substr(at, end - at);
            const size_t dash = pair.find('-');
            if (dash != std::string::npos)
                FPairs.push_back({pair.substr(0, dash), pair.substr(dash + 1)});
            at = end + 1;
        }
        FTaken.assign(FPairs.size(), false);
    }

    // Claims the lowest-numbered free pair and returns its index, throwing when the list is empty
    // or every pair is claimed. The index stays valid because FPairs does not change after
    // construction.
    size_t Take()
    {
        std::lock_guard lock(FMutex);
        if (FPairs.empty())
            throw std::runtime_error("NIVARA_TEST_ANALYZER_LINES names no null-modem pair for the analyzer "
                                     "(\"COM10-COM11,...\"); scripts/test --windows sets it");
        const auto free = std::find(FTaken.begin(), FTaken.end(), false);
        if (free == FTaken.end())
            throw std::runtime_error("every null-modem pair of NIVARA_TEST_ANALYZER_LINES has an analyzer");
        *free = true;
        return size_t(free - FTaken.begin());
    }
    // Frees a pair for the next Take; the index must be one that Take returned.
    void Give(size_t Pair)
    {
        std::lock_guard lock(FMutex);
        FTaken[Pair] = false;
    }
    TPair Pair(size_t Index) const { return FPairs[Index]; }

private:
    std::mutex FMutex; // guards FTaken
    std::vector<TPair> FPairs;
    std::vector<bool> FTaken;
};

// A function-local static is built on first use, so the variable is read once per process and
// later changes to it are ignored.
TPairPool &Pool()
{
    static TPairPool pool;
    return pool;
}

} // namespace

TComRunner::TComRunner(AnalyzerEmulator &Emulator, LogSink Log, EventSink Events)
    : FEmulator(Emulator), FLog(std::move(Log)), FEvents(std::move(Events)), FPair(Pool().Take())
{
    // The pair is claimed from here on. A constructor that throws runs no destructor, so the
    // failure path below gives the pair back itself.
    const TPair pair = Pool().Pair(FPair);
    FStationPort = pair.Station;
    const HANDLE handle = ::CreateFileA(("\\\\.\\" + pair.Far).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        Pool().Give(FPair);
        throw std::runtime_error("cannot open the analyzer's end " + pair.Far + ": error " + std::to_string(error));
    }
    FHandle = handle;
    // The line as the station sets it (9600 8O1); a null modem made of
    // pseudo-terminals ignores it.
    DCB dcb{};
    // DCBlength must be set before GetCommState fills the other fields from the port; only the
    // fields set below are changed.
    dcb.DCBlength = sizeof dcb;
    ::GetCommState(handle, &dcb);
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = ODDPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    ::SetCommState(handle, &dcb);
    // Reads return at once with what is there (Wine honours this, unlike an
    // interval of all ones with a total time-out); writes wait as long as
    // they take.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    ::SetCommTimeouts(handle, &timeouts);
    // What an earlier test's station sent after its analyzer went is not
    // this analyzer's.
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

// Stop joins the serving thread before the handle is closed, so no read or write can use a closed
// handle; the pair goes back to the pool last.
TComRunner::~TComRunner()
{
    Stop();
    ::CloseHandle(static_cast<HANDLE>(FHandle));
    Pool().Give(FPair);
}

// Clears the flag first so that a runner stopped earlier serves again.
void TComRunner::Start()
{
    FStop = false;
    FThread = std::thread([this] { Serve(); });
}

// Serve checks the flag between reads, and SleepUnlessStopped checks it at least every 5 ms. The
// join therefore waits about that long, or for a write already under way.
void TComRunner::Stop()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

void TComRunner::Serve()
{
    // Reads return at once, so this loop polls. It pauses 2 ms after an empty read and 20 ms after
    // a failed one so it does not spin.
    while (!FStop) {
        uint8_t buffer[256];
        DWORD n = 0;
        if (!::ReadFile(static_cast<HANDLE>(FHandle), buffer, sizeof buffer, &n, nullptr)) {
            Log("read failed: error " + std::to_string(::GetLastError()));
            SleepUnlessStopped(std::chrono::milliseconds(20));
            continue;
        }
        if (n == 0) {
            SleepUnlessStopped(std::chrono::milliseconds(2));
            continue;
        }
        // Every frame completed by this read gets the same time stamp: the moment the bytes were
        // read.
        const auto now = Clock::now();
        for (TFrameEvent &ev : FEmulator.Feed(std::span<const uint8_t>(buffer, n), now)) {
            Log("RX " + HexBytes(ev.Frame) + "  " + ev.Action);
            Report(FrameKind(ev.Frame), now, Bytes(ev.Frame.begin(), ev.Frame.end()));
            // After the vanishing frame the thread ends without closing the handle, so the port
            // stays open but silent and Vanished reports true.
            if (ev.Vanish) {
                FVanished = true;
                return;
            }
            for (const TReplyPiece &piece : ev.Reply) {
                // A stop during the delay abandons the rest of this reply and any later frames of
                // this read.
                if (piece.DelayBefore.count() > 0 && !SleepUnlessStopped(piece.DelayBefore))
                    return;
                if (!WriteAll(piece.Data))
                    return;
                // Stamped after the write, so reply events record when each piece went out.
                Report(TLineEvent::TKind::Reply, Clock::now(), piece.Data);
            }
        }
    }
}

// Sleeps in slices of at most 5 ms so that a Stop is seen soon: a 12 ms delay sleeps 5, 5, then
// about 2. Returns true when the whole delay passed and false when stopped first.
bool TComRunner::SleepUnlessStopped(std::chrono::milliseconds Delay)
{
    const auto until = Clock::now() + Delay;
    while (!FStop) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero())
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(5)));
    }
    return false;
}

// Makes one WriteFile call, with no write time-out set. A short write counts as a failure, and
// Serve then ends.
bool TComRunner::WriteAll(const Bytes &Data)
{
    DWORD written = 0;
    if (::WriteFile(static_cast<HANDLE>(FHandle), Data.data(), DWORD(Data.size()), &written, nullptr) &&
        written == Data.size())
        return true;
    Log("write failed: error " + std::to_string(::GetLastError()));
    return false;
}

// Both sinks are optional; an empty one is skipped here and in Report.
void TComRunner::Log(const std::string &Text)
{
    if (FLog)
        FLog(Text);
}

void TComRunner::Report(TLineEvent::TKind Kind, Clock::time_point Time, Bytes Data)
{
    if (FEvents)
        FEvents({Kind, Time, std::move(Data)});
}

} // namespace Emulator
