#pragma once

// What the screenshot programs share. They are no tests: each renders what
// the operator sees into picture files for a check by eye, and says on
// standard output which files it wrote.

#include "app/window/MainWindow.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>

// The folder the pictures go to: the first argument, else Default; absolute,
// since the window works in a folder of its own.
QDir ScreenshotFolder(int argc, char **argv, const QString &Default);

// Writes the picture and says so; false when it could not be written.
bool SavePicture(const QImage &Picture, const QString &FileName);
bool SavePicture(const QPixmap &Picture, const QString &FileName);

// Pictures the modal box or dialog that Open shows, then closes it.
bool SaveModal(const std::function<void()> &Open, const QString &FileName);

// Lets the window finish painting (and the poller its hand-offs).
void LetPaint(int Milliseconds = 300);

// The main window's set-up in Folder, made the current folder: its settings
// file there, and the port menu listing Ports (comma-separated).
TMainWindowSetup ScreenshotWindowSetup(const QTemporaryDir &Folder, std::string Ports);
