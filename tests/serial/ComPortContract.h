#pragma once

// What the port promises on a real line is written once
// (ComPortContractTest.cpp) against the far end of that line; each platform
// gives the far ends it has (ComFarEndPosix.cpp: a pseudo-terminal;
// ComFarEndWin32.cpp: the other port of a null-modem pair) and instantiates
// the suite over them.

#include "serial/ComPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using TClock = std::chrono::steady_clock;

inline long ElapsedMs(TClock::time_point Since)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Since).count());
}

// Configured the way the poller configures its port.
inline void ConfigureForPolling(TComPort &Port, const std::string &Name)
{
    Port.SetPortName(Name);
    Port.SetBaudRate(br9600);
    Port.Parity().SetBits(prOdd);
    Port.SetEvents(TComEvents{});
    Port.Timeouts().SetReadTotalConstant(200);
}

// The read time-out the poller uses, and where a read must end before its
// time-out, a long one, so that a busy machine cannot blur the difference.
constexpr int32_t PollTimeoutMs = 200;
constexpr int32_t LongTimeoutMs = 3000;
constexpr long WellBeforeItMs = 1500;

// Parts of the contract a platform under test may lack (Wine does), each
// skipped there alone and saying so.
enum class TLinePart {
    WaitingBytesAtOnce, // a read returns bytes already waiting without waiting for the rest
    ExclusiveOpen,      // a second opener of the port is refused
};

// The far end of the line the port under test opens, played by the test.
class TComFarEnd {
public:
    virtual ~TComFarEnd() = default;

    // The name the port under test opens.
    virtual std::string PortName() const = 0;
    virtual void Send(const std::vector<uint8_t> &Bytes) = 0;
    // What the port has written, collected until nothing more comes for a while.
    virtual std::vector<uint8_t> Receive() = 0;
    // How long bytes sent take at most to reach the port's input queue.
    virtual std::chrono::milliseconds SettleTime() const = 0;
    // How much earlier than asked a time-out may be seen to end here: the
    // platform's timers are that coarse.
    virtual std::chrono::milliseconds TimeOutSlack() const = 0;
    // Why the port on this line cannot keep Part here, or empty when it can.
    virtual std::string Lacks(TLinePart) const { return {}; }

    // Sends, then gives the bytes time to reach the port's input queue.
    void SendAndSettle(const std::vector<uint8_t> &Bytes)
    {
        Send(Bytes);
        std::this_thread::sleep_for(SettleTime());
    }
    // The earliest a read under the poller's time-out may end with less than asked.
    long PollTimeoutEarliestMs() const { return PollTimeoutMs - static_cast<long>(TimeOutSlack().count()); }
};

// A kind of line the suite runs on: its name in the cases' names, and how to
// lay a fresh one for each case. Make returns no far end, and says why, when
// the harness has not set the line up.
struct TComLineKind {
    std::string Name;
    std::function<std::unique_ptr<TComFarEnd>(std::string &WhyNone)> Make;
};

inline void PrintTo(const TComLineKind &Kind, std::ostream *Out)
{
    *Out << Kind.Name;
}

inline std::string LineKindName(const testing::TestParamInfo<TComLineKind> &Info)
{
    return Info.param.Name;
}

// The suite's fixture: a far end, and the port on the other end of its line,
// configured and opened as the poller does.
class ComPortContract : public testing::TestWithParam<TComLineKind> {
protected:
    void SetUp() override
    {
        std::string whyNone;
        FFar = GetParam().Make(whyNone);
        if (!FFar)
            GTEST_SKIP() << whyNone;
        ConfigureForPolling(FPort, FFar->PortName());
        FPort.Open();
        ASSERT_TRUE(FPort.Connected());
    }
    std::unique_ptr<TComFarEnd> FFar;
    TComPort FPort;
};
