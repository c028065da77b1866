// The port menu, built offscreen, and the ports it shows, read from a fake
// sysfs and a fake /dev with its by-id links.

#include "serial/PortMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Tests BuildPortMenu with two kinds of port list: lists made by hand through Named, and lists
// that ListSerialPorts reads from a temporary tree standing in for sysfs and /dev. Each test
// builds into a QMenu and reads back the checkable actions, as labels through Items and as object
// names through Values; the last action, which is not checkable, is the other-port item. kTexts
// supplies the absent marker and the other-port label that the expected strings contain, as in
// "com3 (absent)*".
const TPortMenuTexts kTexts{"absent", "Other…"};

// The port items: text, with "*" when checked.
QStringList Items(const QMenu &Menu)
{
    QStringList t;
    for (const QAction *a : Menu.actions())
        if (a->isCheckable())
            t << a->text() + (a->isChecked() ? "*" : "");
    return t;
}

// Object names of the checkable items, which is the value a chosen item stands for; for an adapter
// with a by-id link it differs from the label.
QStringList Values(const QMenu &Menu)
{
    QStringList t;
    for (const QAction *a : Menu.actions())
        if (a->isCheckable())
            t << a->objectName();
    return t;
}

// Each name serves as both the port's name and its device, with empty description and by-id path
// and Present true, so every label is the bare name.
std::vector<TSerialPortInfo> Named(std::initializer_list<const char *> Names)
{
    std::vector<TSerialPortInfo> ports;
    for (const char *name : Names)
        ports.push_back({name, name, "", "", true});
    return ports;
}

// The current port is described against "/nonexistent" roots, so none of FakeMachine's tree backs
// it; whether it counts as present depends on the list and on real paths.
void Build(QMenu &Menu, const QString &Current, const std::vector<TSerialPortInfo> &Ports)
{
    BuildPortMenu(&Menu, Current, Ports, DescribeSerialPort(Current.toStdString(), {"/nonexistent", "/nonexistent"}),
                  kTexts);
}

TEST(PortMenu, OneItemPerPortInListOrderThenTheItemForAnyOtherPort)
{
    QMenu menu;
    Build(menu, "ttyS3", Named({"ttyS1", "ttyS10", "ttyS3"}));
    EXPECT_EQ(Items(menu), (QStringList{"ttyS1", "ttyS10", "ttyS3*"}));
    for (const QAction *a : menu.actions()) {
        if (!a->isCheckable())
            continue;
        EXPECT_EQ(a->objectName(), a->text());
        ASSERT_NE(a->actionGroup(), nullptr);
        EXPECT_TRUE(a->actionGroup()->isExclusive());
    }
    const QAction *other = menu.actions().last();
    EXPECT_EQ(other->text(), "Other…");
    EXPECT_EQ(other->objectName(), kOtherPortItemName);
    EXPECT_FALSE(other->isCheckable());
}

TEST(PortMenu, TheConfiguredPortIsAlwaysThereAndChecked)
{
    QMenu menu;
    // Case counts: com3 is not COM3, and it is not on the machine.
    Build(menu, "com3", Named({"COM1", "COM3"}));
    EXPECT_EQ(Items(menu), (QStringList{"COM1", "COM3", "com3 (absent)*"}));

    // A path that is there, such as an emulator's terminal: no mark.
    QTemporaryDir dir;
    const QString pty = dir.filePath("analyzer");
    std::ofstream(pty.toStdString()) << "";
    Build(menu, pty, Named({"COM1"}));
    EXPECT_EQ(Items(menu), (QStringList{"COM1", pty + "*"}));

    // An empty current port adds no item of its own, and an empty list adds none either.
    Build(menu, "", Named({}));
    EXPECT_TRUE(Items(menu).isEmpty());
    EXPECT_EQ(menu.actions().size(), 2) << "separator and the other-port item";
}

TEST(PortMenu, RebuildReplacesTheItems)
{
    QMenu menu;
    Build(menu, "", Named({"a", "b", "c"}));
    Build(menu, "", Named({"d"}));
    EXPECT_EQ(Items(menu), QStringList{"d"});
    EXPECT_EQ(menu.findChildren<QActionGroup *>().size(), 1);
    // Three actions are the one item, the separator and the other-port item; a single action group
    // means the previous build's group did not survive.
    EXPECT_EQ(menu.actions().size(), 3);
}

TEST(PortMenu, NamesThatAreNoIdentifiersStillGetItems)
{
    QMenu menu;
    Build(menu, "/dev/serial/by-id/usb-FTDI 1", Named({"/dev/serial/by-id/usb-FTDI 1", "1port"}));
    EXPECT_EQ(Items(menu), (QStringList{"/dev/serial/by-id/usb-FTDI 1*", "1port"}));
    EXPECT_EQ(Values(menu), (QStringList{"/dev/serial/by-id/usb-FTDI 1", "1port"}));
}

TEST(PortMenu, ClickingAnItemChecksItAndUnchecksTheOthers)
{
    QMenu menu;
    Build(menu, "COM3", Named({"COM1", "COM3"}));
    QAction *com1 = menu.findChild<QAction *>("COM1");
    QAction *com3 = menu.findChild<QAction *>("COM3");
    ASSERT_TRUE(com1 && com3);
    QSignalSpy clicks(com1, &QAction::triggered);

    com1->trigger();
    EXPECT_EQ(Items(menu), (QStringList{"COM1*", "COM3"}));
    EXPECT_EQ(clicks.count(), 1);

    // In the exclusive group, triggering the checked item again leaves it checked, yet triggered
    // still fires.
    com1->trigger(); // the marked item stays marked
    EXPECT_TRUE(com1->isChecked());
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(com3->isChecked());
}

// A machine with a built-in UART, a USB-serial adapter with a by-id link and
// a USB modem without a serial number.
class FakeMachine : public ::testing::Test {
protected:
    // Three ttys: ttyS0 under a platform device with a type file, ttyUSB0 under USB device 1-1
    // with manufacturer, product and serial, and ttyACM0 whose device link points at 1-2's
    // interface folder, where only a product is given. Only ttyUSB0 gets a by-id link.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path().toStdString();
        Roots = {(Root / "sys").string(), (Root / "dev").string()};
        AddTty("ttyS0", "devices/platform/serial8250/ttyS0", "4");
        AddUsb("1-1", {{"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}, {"serial", "A50285BI"}});
        AddTty("ttyUSB0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
        AddUsb("1-2", {{"product", "USB Modem"}});
        AddTty("ttyACM0", "devices/usb1/1-2/1-2:1.0");
        AddByIdLink(kFtdi, "ttyUSB0");
    }

    // Every USB device gets the same idVendor file; each attribute goes into its own file with a
    // trailing newline.
    void AddUsb(const std::string &Name, std::vector<std::pair<std::string, std::string>> Attributes)
    {
        const fs::path dir = Root / "sys/devices/usb1" / Name;
        fs::create_directories(dir);
        std::ofstream(dir / "idVendor") << "0403\n";
        for (const auto &[name, value] : Attributes)
            std::ofstream(dir / name) << value << "\n";
    }
    // The tty's device entry is a directory symlink into the devices tree, and an empty regular
    // file under dev takes the place of the device node.
    void AddTty(const std::string &Name, const std::string &DevicePath, const char *Type = nullptr)
    {
        const fs::path tty = Root / "sys/class/tty" / Name;
        fs::create_directories(tty);
        fs::create_directories(Root / "sys" / DevicePath);
        fs::create_directory_symlink(Root / "sys" / DevicePath, tty / "device");
        if (Type)
            std::ofstream(tty / "type") << Type << "\n";
        fs::create_directories(Root / "dev");
        std::ofstream(Root / "dev" / Name) << "";
    }
    void RemoveTty(const std::string &Name)
    {
        fs::remove_all(Root / "sys/class/tty" / Name);
        fs::remove(Root / "dev" / Name);
    }
    // The relative target "../../" + Device, seen from dev/serial/by-id, resolves to dev/Device.
    // Any old link is removed first so that a replug can point it elsewhere.
    void AddByIdLink(const std::string &Name, const std::string &Device)
    {
        const fs::path dir = Root / "dev/serial/by-id";
        fs::create_directories(dir);
        fs::remove(dir / Name);
        fs::create_symlink("../../" + Device, dir / Name);
    }

    // The port list and the current port's description both read the same fake roots.
    void Build(QMenu &Menu, const QString &Current) const
    {
        BuildPortMenu(&Menu, Current, ListSerialPorts(Roots), DescribeSerialPort(Current.toStdString(), Roots), kTexts);
    }

    static constexpr const char *kFtdi = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const QString FtdiById = QString("/dev/serial/by-id/") + kFtdi;
    QTemporaryDir Dir;
    fs::path Root;
    TSerialRoots Roots;
};

TEST_F(FakeMachine, ItemsShowTheAdaptersAndChoosingOneStoresItsStableName)
{
    QMenu menu;
    Build(menu, "ttyS0");
    // The label joins device and description with " — " and puts the serial in parentheses; the
    // adapter's value is its by-id path, not ttyUSB0.
    EXPECT_EQ(Items(menu), (QStringList{"ttyACM0 — USB Modem", "ttyS0*", "ttyUSB0 — FTDI FT232R USB UART (A50285BI)"}));
    EXPECT_EQ(Values(menu), (QStringList{"ttyACM0", "ttyS0", FtdiById}));

    // Stored by its plain name, the adapter's item is checked all the same.
    Build(menu, "ttyUSB0");
    EXPECT_EQ(Items(menu).filter("*"), QStringList{"ttyUSB0 — FTDI FT232R USB UART (A50285BI)*"});
}

TEST_F(FakeMachine, AStoredStableNameFollowsTheAdapterAndIsShownAbsentWhenItIsGone)
{
    QMenu menu;
    Build(menu, FtdiById);
    EXPECT_EQ(Items(menu).filter("*"), QStringList{"ttyUSB0 — FTDI FT232R USB UART (A50285BI)*"});

    // Replugged, it came back as ttyUSB1.
    RemoveTty("ttyUSB0");
    // The replug is staged by moving the device to ttyUSB1 and retargeting the same link, so the
    // stored by-id value now checks ttyUSB1.
    AddTty("ttyUSB1", "devices/usb1/1-1/1-1:1.0/ttyUSB1");
    AddByIdLink(kFtdi, "ttyUSB1");
    Build(menu, FtdiById);
    EXPECT_EQ(Items(menu).filter("*"), QStringList{"ttyUSB1 — FTDI FT232R USB UART (A50285BI)*"});

    // Unplugged: the link is gone too.
    RemoveTty("ttyUSB1");
    // With the link gone, the stored by-id name no longer resolves to a tty, so it is appended
    // last as an absent item.
    fs::remove(Root / "dev/serial/by-id" / kFtdi);
    Build(menu, FtdiById);
    EXPECT_EQ(Items(menu), (QStringList{"ttyACM0 — USB Modem", "ttyS0", FtdiById + " (absent)*"}));
}

TEST_F(FakeMachine, DescriptionOfOnePort)
{
    const TSerialPortInfo usb = DescribeSerialPort("/dev/ttyUSB0", Roots);
    EXPECT_EQ(usb.Device, "ttyUSB0");
    EXPECT_EQ(usb.Description, "FTDI FT232R USB UART (A50285BI)");
    EXPECT_EQ(usb.ByIdPath, FtdiById.toStdString());
    EXPECT_TRUE(usb.Present);

    // It resolves to the fake ttyS0, which has neither a USB description nor a by-id link.
    const TSerialPortInfo com1 = DescribeSerialPort("COM1", Roots); // a Windows station's name
    EXPECT_EQ(com1.Device, "ttyS0");
    EXPECT_TRUE(com1.Present);
    EXPECT_EQ(com1.Description, "");
    EXPECT_EQ(com1.ByIdPath, "");

    // ttyUSB7 has no entry under sys or dev.
    EXPECT_FALSE(DescribeSerialPort("ttyUSB7", Roots).Present);
}

} // namespace
