#pragma once

// The main window's toolbar, at the sizes the window was designed with:
// the file commands' buttons, the device number field DeviceNumberEdit,
// and the polling button PollingButton with the port menu PortMenu beside
// its arrow.

#include <QList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class TNumberEdit;

struct TWindowToolBar {
    QToolBar *ToolBar = nullptr;
    TNumberEdit *DeviceNumberEdit = nullptr;
    QToolButton *PollingButton = nullptr;
    QMenu *PortMenu = nullptr; // empty; filled as it opens
};

// Builds the toolbar at the window's top: a button for each of Buttons,
// the field, then Polling's button. Everything built is the window's.
TWindowToolBar BuildWindowToolBar(QMainWindow &Window, const QList<QAction *> &Buttons, QAction *Polling);
