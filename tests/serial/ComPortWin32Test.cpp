// Windows only: a port that is not there by its COM name, the port list
// from the registry, the exchange with the analyzer emulator on a COM port,
// and the device path and debug line of a COM name. The ports come from the
// environment the harness sets; without it these tests are skipped and say
// why. The port's contract on the null-modem pair is ComPortContractTest.cpp.

#include "analyzer/AnalyzerProtocol.h"
#include "serial/ComDevice.h"
#include "serial/ComPort.h"
#include "serial/SerialPortList.h"
#include "tests/serial/ComPortContract.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Env(const char *Name)
{
    const char *v = std::getenv(Name);
    return v ? v : "";
}

TEST(ComPortWin32, MissingPortRaisesCodeOneWithItsMessageAndStaysClosed)
{
    TComPort port;
    ConfigureForPolling(port, "COM231");
    try {
        port.Open();
        FAIL() << "opened a port that is not there";
    } catch (const EComPortOpen &e) {
        EXPECT_EQ(e.Code(), ceOpenFailed);
        EXPECT_STREQ(e.what(), "COM Port Error: Unable to open com port on COM231");
        EXPECT_EQ(e.Failure().DevicePath, "\\\\.\\COM231");
        EXPECT_EQ(e.Failure().Kind, TPortFailureKind::NoDevice) << e.WinCode();
        EXPECT_FALSE(OsErrorText(static_cast<int>(e.WinCode())).empty());
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_NO_THROW(port.Close());
    EXPECT_FALSE(SerialPortPresent("COM231"));
}

// NIVARA_TEST_PORTS: the COM ports the harness mapped; the registry lists
// them, sorted, and each is present.
TEST(SerialPortListWin32, TheRegistryListsTheMappedPortsInOrder)
{
    const std::vector<std::string> mapped = SplitPortNames(Env("NIVARA_TEST_PORTS"));
    if (mapped.empty())
        GTEST_SKIP() << "NIVARA_TEST_PORTS is not set; scripts/test --windows sets it";
    const std::vector<std::string> listed = SplitPortNames(GetSerialPortNames());
    EXPECT_EQ(listed, SortedPortNames(listed));
    for (const std::string &port : mapped) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), port), listed.end())
            << port << " in " << GetSerialPortNames();
        EXPECT_TRUE(SerialPortPresent(port)) << port;
    }
    const std::vector<TSerialPortInfo> ports = ListSerialPorts();
    ASSERT_EQ(ports.size(), listed.size());
    for (const TSerialPortInfo &info : ports)
        EXPECT_FALSE(info.Device.empty()) << info.Name; // the registry value, e.g. \Device\Serial0
}

// NIVARA_TEST_ANALYZER: the COM port of the analyzer emulator (default
// configuration: device 1, four values 20, 3.45, 8.5, 1028).
TEST(ComPortWithAnalyzerOnCom, SampleExchange)
{
    const std::string port = Env("NIVARA_TEST_ANALYZER");
    if (port.empty())
        GTEST_SKIP() << "NIVARA_TEST_ANALYZER is not set; scripts/test --windows sets it";
    TComPort com;
    ConfigureForPolling(com, port);
    com.Open();
    const AnalyzerProtocol::TAddress device1 = AnalyzerProtocol::AddressBytes(1);
    AnalyzerProtocol::TRxBuffer rx;
    const auto start = TClock::now();
    const AnalyzerProtocol::TFetchOutcome out = AnalyzerProtocol::FetchResult(com, device1, rx);
    const long ms = ElapsedMs(start);
    ASSERT_TRUE(out.Accepted);
    EXPECT_EQ(out.Length, 38);
    EXPECT_GE(ms, 150);
    EXPECT_LT(ms, 3000);
    const AnalyzerProtocol::TDecodedReply d = AnalyzerProtocol::DecodeReply(rx, 4);
    EXPECT_EQ(d.GroupNumber, 1);
    EXPECT_EQ(d.Values[0].ToDouble(), 20.0);
    EXPECT_EQ(d.Values[2].ToDouble(), 8.5);
    EXPECT_EQ(d.Values[3].ToDouble(), 1028.0);
    EXPECT_TRUE(AnalyzerProtocol::AckResult(com, device1));
}

} // namespace

namespace {

TEST(ComDevicePath, IsTheNameBehindTheDevicePrefix)
{
    for (const char *name : {"COM1", "COM10", "com3", "CNCA0"})
        EXPECT_EQ(ComDevicePath(name), std::string("\\\\.\\") + name);
}

// The system's cause comes in UTF-8; a debugger on a Russian Windows reads
// the line in Windows-1251, where UTF-8 shows as "РћС‚РєР°Р·Р°РЅРѕ".
TEST(ComDebugBytes, AreTheAnsiCodePagesOwn)
{
    EXPECT_EQ(ComDebugBytes("CreateFile \\\\.\\COM5"), "CreateFile \\\\.\\COM5");
    const std::string cause = "Отказано в доступе.";
    if (GetACP() != 1251)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not Windows-1251";
    EXPECT_EQ(ComDebugBytes(cause), "\xCE\xF2\xEA\xE0\xE7\xE0\xED\xEE \xE2 \xE4\xEE\xF1\xF2\xF3\xEF\xE5.");
}

} // namespace
