/*
 * Implements the emulated analyzer. Feed collects bytes from the master, drops any that cannot
 * begin a frame, cuts out complete five-byte frames and passes each to Handle, which turns it into
 * a TFrameEvent with the reply pieces to write. Results are counted by time: ReadyIndex says how
 * many Intervals have passed since Start, and FSent and FAcknowledged track which result was last
 * sent and last acknowledged, so a fetch gets a new result only while one is owed. ResultReply
 * builds each reply from the configured values and applies the fault settings, and ValidateConfig
 * guards the constructor.
 */
#include "tools/analyzer-emulator/AnalyzerEmulator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace Emulator {

using namespace AnalyzerProtocol;

namespace {

bool IsFirstAddressByte(uint8_t b)
{
    // The first address byte has high nibble 9, e.g. 0x91.
    return (b & 0xF0) == 0x90;
}
bool IsOtherAddressByte(uint8_t b)
{
    // Each later address byte has high nibble A, e.g. 0xA0.
    return (b & 0xF0) == 0xA0;
}

// A frame can start at the front of Pending as far as its bytes go.
bool CanStartFrame(const Bytes &Pending)
{
    // Pending must not be empty; Feed calls this only while it holds bytes.
    if (!IsFirstAddressByte(Pending[0]))
        return false;
    // Only the bytes present are checked: 91 A0 with more to come still passes, so Feed waits
    // instead of dropping a partial frame.
    for (size_t i = 1; i < std::min<size_t>(Pending.size(), 4); ++i)
        if (!IsOtherAddressByte(Pending[i]))
            return false;
    return true;
}

// A value as the user typed it (shortest round trip), with a point whatever
// the C library's locale.
std::string ShortestText(double Value)
{
    char text[32];
    // 32 characters hold the shortest form of any double, so the conversion does not run out of
    // room.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, Value);
    return std::string(text, written.ptr);
}

} // namespace

std::string ValidateConfig(const TEmulatorConfig &c)
{
    if (c.DevNumber == 0)
        return "device number 0 is not an address";
    const int n = static_cast<int>(c.Values.size());
    // ReplyLengthForValueCount gives 0 for a value count the analyzer never sends.
    if (ReplyLengthForValueCount(n) == 0)
        return "the analyzer sends 4, 6, 7 or 12 values, not " + std::to_string(n);
    for (double v : c.Values) {
        // A range_error from FloatToFP marks a value the analyzer's number format cannot carry.
        try {
            (void)FloatToFP(v);
        } catch (const std::range_error &) {
            return "value " + ShortestText(v) + " cannot be sent in the analyzer's number format";
        }
    }
    if (c.Interval.count() <= 0)
        return "the interval between results must be positive";
    if (c.ReplyLength < 0 || c.ReplyLength > 4096)
        return "reply length must be 0..4096";
    if (c.SplitAt < 0 || c.SplitGap.count() < 0)
        return "split position and gap must not be negative";
    // A negative BadValue means that no value is spoiled.
    if (c.BadValue >= n)
        return "there is no value " + std::to_string(c.BadValue) + " to spoil";
    if (c.AckFailures < 0 || c.VanishAfterFrames < 0)
        return "counts must not be negative";
    // An empty string means the configuration is usable.
    return {};
}

// FAddress reads FConfig, which is declared before it and so already holds the moved
// configuration; the ack failure count is copied so it can run down while the configuration stays
// as given.
AnalyzerEmulator::AnalyzerEmulator(TEmulatorConfig Config, Clock::time_point Start)
    : FConfig(std::move(Config))
    , FAddress(AddressBytes(FConfig.DevNumber))
    , FStart(Start)
    , FAckFailuresLeft(FConfig.AckFailures)
{
    if (const std::string problem = ValidateConfig(FConfig); !problem.empty())
        throw std::invalid_argument(problem);
}

std::vector<TFrameEvent> AnalyzerEmulator::Feed(std::span<const uint8_t> Input, Clock::time_point Now)
{
    std::vector<TFrameEvent> events;
    // Once vanished, every later byte is ignored.
    if (FVanished)
        return events;
    FPending.insert(FPending.end(), Input.begin(), Input.end());
    while (!FPending.empty()) {
        if (!CanStartFrame(FPending)) {
            // Drops one byte at a time, so the stream resyncs at the next byte that could start a
            // frame: 00 91 A0 A0 A0 06 loses the 00 and then yields one frame.
            FPending.erase(FPending.begin());
            ++FDiscarded;
            continue;
        }
        // A valid but partial frame stays in FPending until more bytes come.
        if (FPending.size() < 5)
            break;
        TRequestFrame frame;
        std::copy_n(FPending.begin(), 5, frame.begin());
        FPending.erase(FPending.begin(), FPending.begin() + 5);
        events.push_back(Handle(frame, Now));
        // Bytes after the vanishing frame are dropped, and no later frame gets an event.
        if (FVanished) {
            FPending.clear();
            break;
        }
    }
    return events;
}

long long AnalyzerEmulator::ReadyIndex(Clock::time_point Now) const
{
    if (Now < FStart)
        return 0;
    // Counts whole Intervals since Start: with the default 126 s interval, Now = Start + 300 s
    // gives index 2, so results #1 to #3 have finished.
    return static_cast<long long>((Now - FStart) / FConfig.Interval);
}

Bytes AnalyzerEmulator::ResultReply() const
{
    std::vector<double> values = FConfig.Values;
    // Result #1 (index 0) carries the values as configured; result #n+1 adds n to the first value.
    if (FConfig.NumberedResults && FSent > 0)
        values[0] += double(FSent);
    Bytes reply = EncodeReply(FAddress, FConfig.Status, FConfig.GroupNumber, values);
    const int n = static_cast<int>(FConfig.Values.size());
    if (FConfig.BadValue >= 0) {
        // The offset of the spoiled value's 8-byte field: with four values and BadValue 1 it is 0
        // + 2 + 8 = 10, so byte 13 becomes 0x7E; twelve values shift it by 4 more bytes.
        const size_t offset = (n == kMaxValues ? 4 : 0) + 2 + 8 * static_cast<size_t>(FConfig.BadValue);
        reply[offset + 3] = 0x7E;
    }
    if (FConfig.WrongEcho)
        std::swap(reply[reply.size() - 4], reply[reply.size() - 3]);
    if (FConfig.ReplyLength > 0) {
        const size_t want = static_cast<size_t>(FConfig.ReplyLength);
        const auto echo = reply.end() - kEchoLength;
        // The echo always stays last. A length no longer than the echo keeps only the echo's last
        // bytes; a shorter length removes bytes just before the echo; a longer one inserts 0x80
        // bytes there. E.g. 37 from 38 removes one byte, and 46 inserts eight.
        if (want <= static_cast<size_t>(kEchoLength))
            reply.erase(reply.begin(), reply.end() - static_cast<std::ptrdiff_t>(want));
        else if (want < reply.size())
            reply.erase(echo - static_cast<std::ptrdiff_t>(reply.size() - want), echo);
        else
            reply.insert(echo, want - reply.size(), 0x80);
    }
    return reply;
}

TFrameEvent AnalyzerEmulator::Handle(const TRequestFrame &Frame, Clock::time_point Now)
{
    TFrameEvent ev;
    ev.Frame = Frame;
    ++FFrames;
    // Checked before the address, so frames for any device count toward vanishing.
    if (FConfig.VanishAfterFrames > 0 && FFrames > FConfig.VanishAfterFrames) {
        ev.Action = "vanishing (injected)";
        ev.Vanish = FVanished = true;
        return ev;
    }
    // The frame's leading address bytes must be this analyzer's.
    if (!std::equal(FAddress.begin(), FAddress.end(), Frame.begin())) {
        ev.Action = "other device, ignored";
        return ev;
    }
    if (FConfig.NoAnswer) {
        ev.Action = "no answer (injected)";
        return ev;
    }

    const auto sendResult = [&](const std::string &what) {
        const Bytes reply = ResultReply();
        ev.Action = what + ", " + std::to_string(reply.size()) + " bytes";
        const size_t split = static_cast<size_t>(FConfig.SplitAt);
        // A split at 0, or at or past the end, sends the reply whole.
        if (split > 0 && split < reply.size()) {
            ev.Reply.push_back({std::chrono::milliseconds(0),
                                Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(split))});
            ev.Reply.push_back(
                {FConfig.SplitGap, Bytes(reply.begin() + static_cast<std::ptrdiff_t>(split), reply.end())});
            ev.Action += " in two pieces";
        } else {
            ev.Reply.push_back({std::chrono::milliseconds(0), reply});
        }
    };

    // The fifth frame byte is the command.
    switch (Frame[4]) {
    case kFetchCommand: {
        const long long ready = ReadyIndex(Now);
        if (ready > FAcknowledged) {
            // With a queue the oldest unacknowledged result goes out, otherwise the newest,
            // skipping any in between: with ready 3 and acknowledged 0, the queue sends index 1
            // (#2, 2 more waiting), otherwise index 3 (#4).
            FSent = FConfig.Queue ? FAcknowledged + 1 : ready;
            std::string what = "fetch: result #" + std::to_string(FSent + 1);
            if (FConfig.Queue)
                what += " (" + std::to_string(ready - FSent) + " more waiting)";
            sendResult(what);
        } else if (FConfig.IdleReply == TIdleReply::Last && FSent >= 0) {
            sendResult("fetch: no new result, last one again");
        } else {
            ev.Action = "fetch: no new result, no answer";
        }
        break;
    }
    case kAckCommand:
        // Each injected failure uses up one count before any ack is answered.
        if (FAckFailuresLeft > 0) {
            --FAckFailuresLeft;
            ev.Action = "ack: no answer (injected, " + std::to_string(FAckFailuresLeft) + " more)";
            break;
        }
        // A successful ack echoes the address whether or not a result is owed.
        ev.Reply.push_back({std::chrono::milliseconds(0), Bytes(FAddress.begin(), FAddress.end())});
        // Only an ack that follows a newer send moves FAcknowledged, so a repeated ack changes
        // nothing.
        if (FSent > FAcknowledged) {
            FAcknowledged = FSent;
            ev.Action = "ack: result #" + std::to_string(FSent + 1) + " acknowledged";
        } else {
            ev.Action = "ack: nothing owed, echoed";
        }
        break;
    default: ev.Action = "unknown command, ignored"; break;
    }
    return ev;
}

std::string HexBytes(std::span<const uint8_t> Data)
{
    std::string text;
    // Three characters with a leading space plus the terminator fit in four.
    char hex[4];
    for (uint8_t b : Data) {
        std::snprintf(hex, sizeof hex, text.empty() ? "%02X" : " %02X", b);
        text += hex;
    }
    return text;
}

} // namespace Emulator
