/*
 * Restores a minimized window, then shows, raises and activates it. It then raises, activates and
 * alerts whichever modal dialog is open, or else the window itself, even when Window is null but a
 * modal dialog exists.
 */
#include "app/window/WindowToFront.h"

#include <QApplication>
#include <QWidget>

void BringWindowToFront(QWidget *Window)
{
    if (Window) {
        if (Window->isMinimized())
            Window->setWindowState((Window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        Window->show();
        Window->raise();
        Window->activateWindow();
    }
    // A box the operator has not answered yet comes first.
    QWidget *target = QApplication::activeModalWidget();
    if (!target)
        target = Window;
    if (!target)
        return;
    target->raise();
    target->activateWindow();
    QApplication::alert(target);
}
