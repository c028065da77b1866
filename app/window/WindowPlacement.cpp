/*
 * Saves and restores the main window's normal geometry and maximized state. The placement is
 * written to NivaraWindow.ini beside the settings file. It is read from there first, falling back
 * to the same keys in the settings file itself. Before it is applied, PlaceOnScreens checks that
 * the window's top strip can be reached on some screen; otherwise it centres the window on the
 * first screen, shrunk if needed.
 */
#include "app/window/WindowPlacement.h"

#include "app/settings/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <limits>

namespace {

const QString kKeyLeft = QStringLiteral("Left");
const QString kKeyTop = QStringLiteral("Top");
const QString kKeyWidth = QStringLiteral("Width");
const QString kKeyHeight = QStringLiteral("Height");
const QString kKeyMaximized = QStringLiteral("Maximized");
// Coordinates can be negative on a multi-screen desktop, so the smallest int, not 0 or -1, marks a
// missing key.
constexpr int kMissing = std::numeric_limits<int>::min();
// A title bar's worth that has to be on a screen to grab the window by.
constexpr int kGrabHeight = 24;
// Used both as the smallest side a remembered size may have and as the least visible width of the
// grab strip.
constexpr int kMinimumSide = 100;

std::optional<TWindowPlacement> ReadPlacementFrom(const QString &FileName)
{
    if (!QFileInfo::exists(FileName))
        return std::nullopt;
    const TIniFile ini(FileName);
    const int left = ini.ReadInteger(kWindowSection, kKeyLeft, kMissing);
    const int top = ini.ReadInteger(kWindowSection, kKeyTop, kMissing);
    const int width = ini.ReadInteger(kWindowSection, kKeyWidth, kMissing);
    const int height = ini.ReadInteger(kWindowSection, kKeyHeight, kMissing);
    // A missing corner, or a side under 100 (a missing size reads as kMissing), makes the whole
    // placement unusable.
    if (left == kMissing || top == kMissing || width < kMinimumSide || height < kMinimumSide)
        return std::nullopt;
    return TWindowPlacement{QRect(left, top, width, height), ini.ReadInteger(kWindowSection, kKeyMaximized, 0) != 0};
}

} // namespace

QString WindowPlacementFileName(const QString &IniFileName)
{
    return QFileInfo(IniFileName).dir().filePath(QStringLiteral("NivaraWindow.ini"));
}

std::optional<TWindowPlacement> ReadWindowPlacement(const QString &IniFileName)
{
    // The window file wins. Only when it is absent or incomplete is the settings file itself
    // consulted.
    if (std::optional<TWindowPlacement> placement = ReadPlacementFrom(WindowPlacementFileName(IniFileName)))
        return placement;
    return ReadPlacementFrom(IniFileName);
}

void WriteWindowPlacement(const QString &IniFileName, const TWindowPlacement &Placement)
{
    TIniFile ini(WindowPlacementFileName(IniFileName));
    ini.WriteInteger(kWindowSection, kKeyLeft, Placement.Normal.left());
    ini.WriteInteger(kWindowSection, kKeyTop, Placement.Normal.top());
    ini.WriteInteger(kWindowSection, kKeyWidth, Placement.Normal.width());
    ini.WriteInteger(kWindowSection, kKeyHeight, Placement.Normal.height());
    ini.WriteInteger(kWindowSection, kKeyMaximized, Placement.Maximized ? 1 : 0);
}

std::optional<QRect> PlaceOnScreens(const QRect &Remembered, const QList<QRect> &AvailableScreens)
{
    if (AvailableScreens.isEmpty())
        return std::nullopt;
    // The strip across the window's top that is used to grab it. For a remembered (100, 50,
    // 800×600), the strip is (100, 50, 800×24).
    const QRect grab(Remembered.topLeft(), QSize(Remembered.width(), kGrabHeight));
    for (const QRect &screen : AvailableScreens)
        if (screen.intersected(grab).width() >= kMinimumSide && screen.contains(grab.center()))
            return Remembered;
    // The screen it was on is gone (a projector unplugged): the first one,
    // whole on it.
    const QRect first = AvailableScreens.front();
    // The size is capped at the first screen's size. For example, 2560×1400 remembered with a
    // 1920×1040 first screen becomes 1920×1040 and is then centred.
    QRect placed(QPoint(), Remembered.size().boundedTo(first.size()));
    placed.moveCenter(first.center());
    return placed;
}

TWindowPlacement CurrentWindowPlacement(const QWidget &Window)
{
    // normalGeometry gives the restored rectangle even while the window is maximized, so
    // un-maximizing on the next run returns to it.
    return {Window.normalGeometry(), Window.isMaximized()};
}

void ApplyWindowPlacement(QWidget &Window, const TWindowPlacement &Placement)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    if (const std::optional<QRect> placed = PlaceOnScreens(Placement.Normal, screens))
        Window.setGeometry(*placed);
    if (Placement.Maximized)
        Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
}
