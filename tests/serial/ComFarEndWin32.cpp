// The far end on Windows: the other port of a null-modem pair of COM ports
// (com0com on a station's PC; under Wine, two pseudo-terminals linked by
// socat and mapped to COM ports by scripts/test --windows). The pair comes
// from the environment the harness sets; without it the suite is skipped and
// says why.

#include "serial/SerialPortList.h"
#include "tests/serial/ComPortContract.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

using std::chrono::milliseconds;

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Played with plain synchronous calls on the pair's other port.
class TNullModemFarEnd final : public TComFarEnd {
public:
    TNullModemFarEnd(std::string PortName, const std::string &FarName) : FPortName(std::move(PortName))
    {
        FHandle = CreateFileA(("\\\\.\\" + FarName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
        if (FHandle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("the null-modem's far end " + FarName + " does not open, error " +
                                     std::to_string(GetLastError()));
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetCommState(FHandle, &dcb);
        dcb.BaudRate = 9600;
        dcb.ByteSize = 8;
        dcb.Parity = ODDPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = 1;
        SetCommState(FHandle, &dcb);
        COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0}; // reads return what is there
        SetCommTimeouts(FHandle, &t);
        PurgeComm(FHandle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
    ~TNullModemFarEnd() override { CloseHandle(FHandle); }
    TNullModemFarEnd(const TNullModemFarEnd &) = delete;
    TNullModemFarEnd &operator=(const TNullModemFarEnd &) = delete;

    std::string PortName() const override { return FPortName; }
    void Send(const std::vector<uint8_t> &Bytes) override
    {
        DWORD n = 0;
        WriteFile(FHandle, Bytes.data(), static_cast<DWORD>(Bytes.size()), &n, nullptr);
    }
    std::vector<uint8_t> Receive() override
    {
        constexpr long QuietMs = 300;
        std::vector<uint8_t> out;
        auto last = TClock::now();
        while (ElapsedMs(last) < QuietMs) {
            uint8_t buf[256];
            DWORD n = 0;
            if (ReadFile(FHandle, buf, sizeof buf, &n, nullptr) && n > 0) {
                out.insert(out.end(), buf, buf + n);
                last = TClock::now();
            } else {
                std::this_thread::sleep_for(milliseconds(10));
            }
        }
        return out;
    }
    // Through two ports and, under Wine, socat between them.
    milliseconds SettleTime() const override { return milliseconds(150); }
    // Windows' timers are coarser than the clock that measures them here.
    milliseconds TimeOutSlack() const override { return milliseconds(50); }
    std::string Lacks(TLinePart Part) const override
    {
        if (!UnderWine())
            return {};
        switch (Part) {
        case TLinePart::WaitingBytesAtOnce:
            // An interval of all ones is not honoured.
            return "Wine waits for the count or the total time-out even with bytes waiting";
        case TLinePart::ExclusiveOpen: return "Wine opens a COM port twice whatever the share mode";
        }
        return {};
    }

private:
    std::string FPortName;
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

// NIVARA_TEST_NULL_MODEM="COM8,COM9": the port under test, and its far end.
std::unique_ptr<TComFarEnd> MakeNullModemFarEnd(std::string &WhyNone)
{
    const char *pair = std::getenv("NIVARA_TEST_NULL_MODEM");
    const std::vector<std::string> names = SplitPortNames(pair ? pair : "");
    if (names.size() != 2) {
        WhyNone = "NIVARA_TEST_NULL_MODEM (\"COMa,COMb\") is not set; scripts/test --windows sets it";
        return nullptr;
    }
    return std::make_unique<TNullModemFarEnd>(names[0], names[1]);
}

INSTANTIATE_TEST_SUITE_P(Win32, ComPortContract, testing::Values(TComLineKind{"NullModem", MakeNullModemFarEnd}),
                         LineKindName);

} // namespace
