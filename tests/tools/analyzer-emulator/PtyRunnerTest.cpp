// The emulator on a real pseudo-terminal, exercised through the same fetch
// and acknowledge exchanges the poller runs.

#include "analyzer/AnalyzerProtocol.h"
#include "tests/support/SampleExchange.h"
#include "tests/tools/analyzer-emulator/PtyLine.h"
#include "tools/analyzer-emulator/PtyAnalyzer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace AnalyzerProtocol;
using namespace Emulator;
using namespace std::chrono_literals;

namespace {

// Runs the emulator behind a real pseudo-terminal and drives it with PtyLine through FetchResult
// and AckResult, as the poller does. Each test then checks what the master got back against what
// the analyzer recorded: its log lines through the callback, its events, and its fetch and
// acknowledge counts. Each test builds its own Served, so each analyzer starts fresh from its
// configuration, and faults are chosen through TEmulatorConfig fields. The timing expectations
// rest on PtyLine's 200 ms ReadTimeout.
const TAddress kDevice1 = AddressBytes(1);

// The analyzer on a pty, with its log lines kept.
struct Served {
    // Declared before analyzer, so the mutex and log are built before the analyzer can call back
    // and are destroyed only after it is gone.
    std::mutex mutex;
    std::vector<std::string> log;
    PtyAnalyzer analyzer;

    // The callback appends under the mutex and Log copies under it, so the log can be read while
    // lines may still be arriving.
    explicit Served(TEmulatorConfig c = {})
        : analyzer(std::move(c), [this](const std::string &line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
        })
    {
    }
    std::vector<std::string> Log()
    {
        std::lock_guard lock(mutex);
        return log;
    }
};

TEST(EmulatorOnPty, SampleExchangeAndItsAcknowledgement)
{
    Served s;
    PtyLine line(s.analyzer.Path());
    TRxBuffer rx;
    // The first fetch gets result #1 as the 38-byte reply carrying the default four values.
    const TFetchOutcome out = FetchResult(line, kDevice1, rx);
    ASSERT_TRUE(out.Accepted);
    EXPECT_EQ(out.Length, 38);
    const TDecodedReply d = DecodeReply(rx, ValueCountForLength(out.Length));
    EXPECT_EQ(d.GroupNumber, 1);
    EXPECT_EQ(d.Values[0].ToDouble(), 20.0);
    // 3.45 comes back as the nearest single-precision value, not as the double 3.45.
    EXPECT_EQ(d.Values[1].ToDouble(), 3.4499998092651367);
    EXPECT_EQ(d.Values[2].ToDouble(), 8.5);
    EXPECT_EQ(d.Values[3].ToDouble(), 1028.0);
    EXPECT_TRUE(AckResult(line, kDevice1));
    // Acknowledged and nothing new: the next fetch goes unanswered.
    EXPECT_EQ(FetchResult(line, kDevice1, rx).Length, 0);

    const auto log = s.Log();
    // One log line per received frame (fetch, acknowledge, fetch); replies add no lines.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].rfind("RX 91 A0 A0 A0 06", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("RX 91 A0 A0 A0 09", 0), 0u) << log[1];

    // The same, as data: each frame as it came, each reply as it went.
    using Kind = TLineEvent::TKind;
    const auto events = s.analyzer.Events();
    // Five events: the three frames plus the replies to the first fetch and to the
    // acknowledgement; the last fetch has nothing new and gets no reply.
    ASSERT_EQ(events.size(), 5u);
    const std::pair<Kind, Bytes> expected[] = {
        {Kind::Fetch, {0x91, 0xA0, 0xA0, 0xA0, 0x06}}, {Kind::Reply, kSampleReply},
        {Kind::Ack, {0x91, 0xA0, 0xA0, 0xA0, 0x09}},   {Kind::Reply, {0x91, 0xA0, 0xA0, 0xA0}},
        {Kind::Fetch, {0x91, 0xA0, 0xA0, 0xA0, 0x06}},
    };
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].Kind, expected[i].first) << i;
        EXPECT_EQ(events[i].Data, expected[i].second) << i;
        if (i > 0) {
            // Event times must never go backwards.
            EXPECT_LE(events[i - 1].Time, events[i].Time) << i;
        }
    }
    EXPECT_EQ(s.analyzer.Fetches(), 2);
    EXPECT_EQ(s.analyzer.Acks(), 1);
}

TEST(EmulatorOnPty, LengthAndEchoFaultsFailTheFetch)
{
    struct Case {
        const char *name;
        TEmulatorConfig config;
        int length;
    };
    std::vector<Case> cases;
    // Each of these lengths differs from the 38 of four values, so each is refused, and the length
    // read is the one configured.
    for (int length : {37, 39, 46, 105}) {
        TEmulatorConfig c;
        c.ReplyLength = length;
        cases.push_back({"length", c, length});
    }
    TEmulatorConfig wrongEcho;
    wrongEcho.WrongEcho = true;
    cases.push_back({"wrong echo", wrongEcho, 38});
    TEmulatorConfig silent;
    silent.NoAnswer = true;
    // The silent analyzer leaves nothing to read, so Length is 0.
    cases.push_back({"no answer", silent, 0});
    TEmulatorConfig twelve;
    twelve.Values.assign(12, 1.5);
    twelve.ReplyLength = 106;
    cases.push_back({"twelve values", twelve, 106});

    for (Case &c : cases) {
        Served s(c.config);
        PtyLine line(s.analyzer.Path());
        TRxBuffer rx;
        const TFetchOutcome out = FetchResult(line, kDevice1, rx);
        EXPECT_EQ(out.Length, c.length) << c.name;
        // Of all the cases, only the twelve-value reply at length 106 is expected to be accepted.
        EXPECT_EQ(out.Accepted, c.length == 106) << c.name;
    }
}

TEST(EmulatorOnPty, SplitReplyIsJoinedOnlyWithinTheReadTimeout)
{
    TEmulatorConfig c;
    // The first 13 bytes go at once, the rest after SplitGap.
    c.SplitAt = 13;
    c.SplitGap = 60ms;
    {
        Served s(c);
        PtyLine line(s.analyzer.Path());
        TRxBuffer rx;
        // The 60 ms gap falls inside PtyLine's read, so both pieces join into 38 bytes.
        const TFetchOutcome out = FetchResult(line, kDevice1, rx);
        EXPECT_TRUE(out.Accepted);
        EXPECT_EQ(out.Length, 38);
    }
    c.SplitGap = 900ms; // far beyond the 200 ms read
    {
        Served s(c);
        PtyLine line(s.analyzer.Path());
        TRxBuffer rx;
        // The read ends before the second piece comes, leaving only the first 13 bytes.
        const TFetchOutcome out = FetchResult(line, kDevice1, rx);
        EXPECT_FALSE(out.Accepted);
        EXPECT_EQ(out.Length, 13);
    }
}

TEST(EmulatorOnPty, AcknowledgementFailsAsOftenAsAsked)
{
    TEmulatorConfig c;
    c.AckFailures = 2;
    Served s(c);
    PtyLine line(s.analyzer.Path());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(AckResult(line, kDevice1));
    EXPECT_FALSE(AckResult(line, kDevice1));
    // Two failed acks each wait out a 200 ms read; 350 ms leaves slack for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 350ms) << "each failed ack waits out its read";
    EXPECT_TRUE(AckResult(line, kDevice1));
}

TEST(EmulatorOnPty, SurvivesThePortBeingReopenedAndVanishesOnRequest)
{
    TEmulatorConfig c;
    // The analyzer answers two frames and vanishes at the third.
    c.VanishAfterFrames = 2;
    Served s(c);
    TRxBuffer rx;
    {
        // This line is closed at the end of the block, and the analyzer must still answer on a
        // newly opened one.
        PtyLine line(s.analyzer.Path());
        EXPECT_TRUE(FetchResult(line, kDevice1, rx).Accepted);
    }
    PtyLine line(s.analyzer.Path());
    // After the fetch and this ack, the next frame is the third; the loop gives up to 20 fetches
    // for the hang-up to surface as a thrown exception.
    EXPECT_TRUE(AckResult(line, kDevice1));
    // The third frame makes the analyzer vanish: the line hangs up.
    EXPECT_THROW(
        {
            for (int i = 0; i < 20; ++i)
                FetchResult(line, kDevice1, rx);
        },
        std::exception);
    // Wait lets the runner finish before Vanished is read.
    s.analyzer.Runner().Wait();
    EXPECT_TRUE(s.analyzer.Runner().Vanished());
}

TEST(EmulatorOnPty, StopsPromptlyWhileIdle)
{
    Served s;
    const auto started = std::chrono::steady_clock::now();
    // With no line open and nothing to answer, Stop must return within 5 s, and the analyzer must
    // not count as vanished.
    s.analyzer.Runner().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_FALSE(s.analyzer.Runner().Vanished());
}

} // namespace
