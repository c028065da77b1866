/*
 * Keeps the poller's port and the polling button's menu in step. Rebuild gathers the ports to
 * offer, from the given comma-separated names or from those listed under the roots, and has
 * BuildPortMenu fill the menu with the poller's port checked. It then names that port in the
 * status bar and wires each item: the other-port item to AskOther, every checkable item to Pick.
 * Pick and AskOther set the poller's port.
 */
#include "app/window/PortChoice.h"

#include "analyzer/Poller.h"
#include "app/link/LinkStatusBar.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/FormDialogs.h"
#include "serial/PortMenu.h"

#include <QAction>
#include <QMenu>

#include <vector>

TPortChoice::TPortChoice(QMenu &Menu, TPoller &Poller, TLinkStatusBar &LinkStatus, IFormDialogs &Dialogs,
                         QWidget *Window, std::function<std::string()> PortNames, TSerialRoots Roots)
    : QObject(Window)
    , FMenu(Menu)
    , FPoller(Poller)
    , FLinkStatus(LinkStatus)
    , FDialogs(Dialogs)
    , FWindow(Window)
    , FPortNames(std::move(PortNames))
    , FRoots(std::move(Roots))
{
}

void TPortChoice::Rebuild()
{
    std::vector<TSerialPortInfo> ports;
    if (FPortNames) {
        // Empty entries in the list are skipped.
        for (const std::string &name : SplitPortNames(FPortNames()))
            if (!name.empty())
                ports.push_back(DescribeSerialPort(name, FRoots));
    } else {
        ports = ListSerialPorts(FRoots);
    }
    const QString current = FPoller.PortName();
    // The poller's port is described on its own, since it may be absent from the offered list.
    const TSerialPortInfo currentInfo = DescribeSerialPort(current.toStdString(), FRoots);
    BuildPortMenu(&FMenu, current, ports, currentInfo, {ProgramTexts::sPortAbsent(), ProgramTexts::sOtherPort()});
    FLinkStatus.SetPort(current, QString::fromStdString(currentInfo.Description));
    for (QAction *item : FMenu.actions()) {
        if (item->objectName() == QLatin1String(kOtherPortItemName))
            connect(item, &QAction::triggered, this, &TPortChoice::AskOther);
        else if (item->isCheckable())
            connect(item, &QAction::triggered, this, [this, item] { Pick(item); });
    }
}

void TPortChoice::Pick(const QAction *Item)
{
    // A checkable item's object name is the port it stands for.
    FPoller.SetPortName(Item->objectName());
    FLinkStatus.SetPort(
        FPoller.PortName(),
        QString::fromStdString(DescribeSerialPort(FPoller.PortName().toStdString(), FRoots).Description));
}

void TPortChoice::AskOther()
{
    const QString port = FDialogs.AskText(FWindow, ProgramTexts::sOtherPortCaption(), ProgramTexts::sOtherPortLabel(),
                                          FPoller.PortName());
    // An empty answer leaves the poller's port as it was.
    if (port.isEmpty())
        return;
    FPoller.SetPortName(port);
    // Shown checked (as absent, if it is) until the menu opens again.
    Rebuild();
}
