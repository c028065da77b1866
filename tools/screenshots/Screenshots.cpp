/*
 * Helpers that every screenshot program shares: an absolute output folder, saving a picture with a
 * line on standard output, grabbing a modal dialog, idling while the window paints, and a
 * main-window setup rooted in a temporary folder.
 */
#include "tools/screenshots/Screenshots.h"

#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

QDir ScreenshotFolder(int argc, char **argv, const QString &Default)
{
    return QDir(QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : Default).absolutePath());
}

bool SavePicture(const QImage &Picture, const QString &FileName)
{
    const bool saved = Picture.save(FileName);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(FileName));
    return saved;
}

bool SavePicture(const QPixmap &Picture, const QString &FileName)
{
    return SavePicture(Picture.toImage(), FileName);
}

bool SaveModal(const std::function<void()> &Open, const QString &FileName)
{
    bool saved = false;
    // The timer is armed before Open because Open blocks in the modal loop; if no modal widget is
    // up after 700 ms, nothing is grabbed and false is returned.
    QTimer::singleShot(700, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            saved = SavePicture(modal->grab(), FileName);
            modal->close();
        }
    });
    Open();
    return saved;
}

void LetPaint(int Milliseconds)
{
    WaitFor([] { return false; }, Milliseconds);
}

TMainWindowSetup ScreenshotWindowSetup(const QTemporaryDir &Folder, std::string Ports)
{
    // This changes the process's current folder, which is why ScreenshotFolder makes its result
    // absolute.
    QDir::setCurrent(Folder.path());
    TMainWindowSetup setup;
    setup.IniFileName = Folder.filePath(QStringLiteral("Nivara.Ini"));
    setup.SerialPortNames = [Ports = std::move(Ports)] { return Ports; };
    return setup;
}
