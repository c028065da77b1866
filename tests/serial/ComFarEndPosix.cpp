// The far end on POSIX: the master of a pseudo-terminal whose slave the port
// opens as its device.

#include "tests/serial/ComPortContract.h"
#include "tests/serial/PtyFixture.h"

#include <memory>

namespace {

class TPtyFarEnd final : public TComFarEnd {
public:
    std::string PortName() const override { return FPty.SlavePath(); }
    void Send(const std::vector<uint8_t> &Bytes) override { FPty.Send(Bytes); }
    std::vector<uint8_t> Receive() override { return FPty.Receive(); }
    // The kernel hands the bytes on to the slave's queue after a moment.
    std::chrono::milliseconds SettleTime() const override { return std::chrono::milliseconds(50); }
    std::chrono::milliseconds TimeOutSlack() const override { return std::chrono::milliseconds(10); }

private:
    TPty FPty;
};

std::unique_ptr<TComFarEnd> MakePtyFarEnd(std::string &)
{
    return std::make_unique<TPtyFarEnd>();
}

INSTANTIATE_TEST_SUITE_P(Posix, ComPortContract, testing::Values(TComLineKind{"Pty", MakePtyFarEnd}), LineKindName);

} // namespace
