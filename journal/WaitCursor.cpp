/*
 * Shows a wait cursor for the object's lifetime under a GUI application only; the destructor
 * restores just what the constructor set.
 */
#include "journal/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        FShown = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (FShown && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}
