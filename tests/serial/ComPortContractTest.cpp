// What the port promises on a real line, whatever the platform: read
// time-outs, bytes already waiting, the read that ends as soon as its count is
// in, ClearBuffer, the whole block written, opening and closing, exclusive
// use. The far end of the line is each platform's own (ComPortContract.h).

#include "tests/serial/ComPortContract.h"
#include "serial/ComPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

namespace {

using std::chrono::milliseconds;

TEST_P(ComPortContract, ReadWithNothingArrivingTimesOutWithZeroAndMarker)
{
    std::array<uint8_t, 4> buf{0x11, 0x22, 0x33, 0x44};
    const auto start = TClock::now();
    EXPECT_EQ(FPort.Read(buf.data(), 4), 0);
    const long ms = ElapsedMs(start);
    EXPECT_GE(ms, FFar->PollTimeoutEarliestMs());
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[1], 0x22); // the rest of the destination is left alone
}

TEST_P(ComPortContract, BytesAlreadyWaitingReturnAtOnce)
{
    if (const std::string why = FFar->Lacks(TLinePart::WaitingBytesAtOnce); !why.empty())
        GTEST_SKIP() << why;
    FPort.Timeouts().SetReadTotalConstant(LongTimeoutMs);
    FFar->SendAndSettle({0xA1, 0xA2});
    std::array<uint8_t, 4> buf{};
    const auto start = TClock::now();
    EXPECT_EQ(FPort.Read(buf.data(), 4), 2);
    EXPECT_LT(ElapsedMs(start), WellBeforeItMs);
    EXPECT_EQ(buf[0], 0xA1);
    EXPECT_EQ(buf[1], 0xA2);
}

TEST_P(ComPortContract, ReadReturnsAsSoonAsTheCountIsIn)
{
    FPort.Timeouts().SetReadTotalConstant(LongTimeoutMs);
    std::thread farEnd([&] {
        std::this_thread::sleep_for(milliseconds(40));
        FFar->Send({1, 2});
        std::this_thread::sleep_for(milliseconds(20));
        FFar->Send({3, 4, 5, 6});
    });
    std::array<uint8_t, 4> buf{};
    const auto start = TClock::now();
    const int32_t got = FPort.Read(buf.data(), 4);
    const long ms = ElapsedMs(start);
    farEnd.join();
    EXPECT_EQ(got, 4);
    EXPECT_LT(ms, WellBeforeItMs);
    EXPECT_EQ(buf, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    // The surplus stays queued for the next read (under the poller's
    // time-out: a platform may wait it out for the rest of the count).
    FPort.Timeouts().SetReadTotalConstant(PollTimeoutMs);
    std::this_thread::sleep_for(FFar->SettleTime());
    EXPECT_EQ(FPort.Read(buf.data(), 4), 2);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(buf[1], 6);
}

TEST_P(ComPortContract, FewerBytesThanAskedReturnAfterTheTimeOut)
{
    std::thread farEnd([&] {
        std::this_thread::sleep_for(milliseconds(40));
        FFar->Send({7, 8});
    });
    std::array<uint8_t, 4> buf{};
    const auto start = TClock::now();
    const int32_t got = FPort.Read(buf.data(), 4);
    const long ms = ElapsedMs(start);
    farEnd.join();
    EXPECT_EQ(got, 2);
    EXPECT_GE(ms, FFar->PollTimeoutEarliestMs());
    EXPECT_LT(ms, 2000);
}

// The poller's read: a 38-byte answer in two pieces into a buffer for the
// longest one, then a read that finds nothing more.
TEST_P(ComPortContract, ShortAnswerIntoLongBufferThenNothing)
{
    std::vector<uint8_t> answer(38);
    for (size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<uint8_t>(0x20 + i);
    std::thread farEnd([&] {
        std::this_thread::sleep_for(milliseconds(30));
        FFar->Send(std::vector<uint8_t>(answer.begin(), answer.begin() + 20));
        std::this_thread::sleep_for(milliseconds(30));
        FFar->Send(std::vector<uint8_t>(answer.begin() + 20, answer.end()));
    });
    std::array<uint8_t, 106> buf{};
    const auto start = TClock::now();
    const int32_t got = FPort.Read(buf.data(), 106);
    const long ms = ElapsedMs(start);
    farEnd.join();
    ASSERT_EQ(got, 38);
    EXPECT_GE(ms, FFar->PollTimeoutEarliestMs());
    EXPECT_TRUE(std::equal(answer.begin(), answer.end(), buf.begin()));

    EXPECT_EQ(FPort.Read(buf.data() + 38, 106 - 38), 0);
    EXPECT_EQ(buf[38], 0xFF);
    EXPECT_EQ(buf[37], answer[37]);
}

TEST_P(ComPortContract, ClearBufferDiscardsEarlierBytes)
{
    FFar->SendAndSettle({9, 9, 9});
    FPort.ClearBuffer(true, true);
    std::array<uint8_t, 4> buf{};
    EXPECT_EQ(FPort.Read(buf.data(), 4), 0);
    // What comes after it is kept.
    FFar->SendAndSettle({5});
    EXPECT_EQ(FPort.Read(buf.data(), 4), 1);
    EXPECT_EQ(buf[0], 5);
}

TEST_P(ComPortContract, WriteSendsTheWholeBlock)
{
    const std::vector<uint8_t> frame{0x12, 0x34, 0x56, 0x78, 0x06};
    EXPECT_EQ(FPort.Write(frame.data(), 5), 5);
    EXPECT_EQ(FFar->Receive(), frame);
}

TEST_P(ComPortContract, OpenTwiceAndCloseTwiceDoNothingMore)
{
    FFar->SendAndSettle({4, 2});
    FPort.Open(); // must not reopen: the waiting bytes would be gone
    std::array<uint8_t, 4> buf{};
    EXPECT_EQ(FPort.Read(buf.data(), 4), 2);
    FPort.Close();
    EXPECT_FALSE(FPort.Connected());
    EXPECT_NO_THROW(FPort.Close());
    EXPECT_FALSE(FPort.Connected());
}

TEST_P(ComPortContract, SecondOpenIsRefusedAsBusyAndTheFirstGoesOn)
{
    if (const std::string why = FFar->Lacks(TLinePart::ExclusiveOpen); !why.empty())
        GTEST_SKIP() << why;
    TComPort second;
    ConfigureForPolling(second, FFar->PortName());
    try {
        second.Open();
        FAIL() << "opened a device that is in use";
    } catch (const EComPortOpen &e) {
        EXPECT_EQ(e.Code(), ceOpenFailed);
        EXPECT_EQ(e.Failure().Kind, TPortFailureKind::Busy) << e.WinCode();
    }
    EXPECT_FALSE(second.Connected());
    FFar->SendAndSettle({0x42});
    std::array<uint8_t, 1> buf{};
    EXPECT_EQ(FPort.Read(buf.data(), 1), 1);
    EXPECT_EQ(buf[0], 0x42);
    // Closed, the device is free for the next one.
    FPort.Close();
    EXPECT_NO_THROW(second.Open());
    EXPECT_TRUE(second.Connected());
}

TEST_P(ComPortContract, DestroyingAnOpenPortReleasesTheDevice)
{
    {
        TComPort temporary;
        temporary.SetPortName(FFar->PortName());
        FPort.Close();
        temporary.Open();
    }
    EXPECT_NO_THROW(FPort.Open());
}

TEST_P(ComPortContract, SameNameKeepsThePortOpenAsItIs)
{
    FFar->SendAndSettle({1, 2, 3});
    FPort.SetPortName(FFar->PortName());
    std::array<uint8_t, 4> buf{};
    EXPECT_EQ(FPort.Read(buf.data(), 4), 3);
}

// A port that is not open raises its operation's error and touches nothing.
TEST(ComPortClosed, OperationsRaisePortErrors)
{
    TComPort port;
    std::array<uint8_t, 4> buf{0, 0, 0, 0};
    auto codeOf = [](auto &&Operation) {
        try {
            Operation();
        } catch (const EComPort &e) {
            return int(e.Code());
        }
        return 0;
    };
    EXPECT_EQ(codeOf([&] { port.Read(buf.data(), 4); }), ceReadFailed);
    EXPECT_EQ(codeOf([&] { port.Write(buf.data(), 4); }), ceWriteFailed);
    EXPECT_EQ(codeOf([&] { port.ClearBuffer(true, true); }), cePurgeFailed);
    EXPECT_EQ(buf[0], 0);
}

} // namespace
