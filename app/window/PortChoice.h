#pragma once

// The port the poller opens, as the polling button's menu offers it: the
// menu is rebuilt with the ports present now each time it opens; a port
// picked there, or another one typed, is the poller's from then on, and the
// status bar names it with its description.

#include "serial/SerialPortList.h"

#include <QObject>

#include <functional>
#include <string>

class IFormDialogs;
class QAction;
class QMenu;
class QWidget;
class TLinkStatusBar;
class TPoller;

class TPortChoice : public QObject {
public:
    // PortNames: the ports to offer, comma-separated; null: those present
    // on this machine. Roots: where the ports are described (and listed,
    // without PortNames). Window is the text box's parent and this unit's.
    TPortChoice(QMenu &Menu, TPoller &Poller, TLinkStatusBar &LinkStatus, IFormDialogs &Dialogs, QWidget *Window,
                std::function<std::string()> PortNames, TSerialRoots Roots);

    // Fills the menu afresh, the poller's port checked (as absent, if it is).
    void Rebuild();
    // A port item of the menu chosen.
    void Pick(const QAction *Item);

private:
    void AskOther();

    QMenu &FMenu;
    TPoller &FPoller;
    TLinkStatusBar &FLinkStatus;
    IFormDialogs &FDialogs;
    QWidget *FWindow;
    std::function<std::string()> FPortNames;
    TSerialRoots FRoots;
};
