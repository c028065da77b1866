#pragma once

// The central database's field in the window's status bar: what the
// forwarding worker last reported, redrawn when it reports and once more
// when the oldest waiting record crosses the warning threshold (no timer
// ticks in between). Over the threshold it turns red and alerts the window,
// once each time that state is entered.

#include "app/forwarding/ForwardingStatus.h"

#include <QLabel>
#include <QTimer>

#include <functional>

class TForwardingStatusField : public QLabel {
    Q_OBJECT
public:
    explicit TForwardingStatusField(QWidget *Parent = nullptr);

    // Shows a status; call on the main thread.
    void Show(const TForwardingStatus &Status);
    // How the window is alerted; by default QApplication::alert on it.
    void SetAlert(std::function<void(QWidget *Window)> Alert) { FAlert = std::move(Alert); }
    // The clock the threshold is judged by (tests set their own).
    void SetClock(std::function<QDateTime()> Now) { FNow = std::move(Now); }
    bool Warning() const { return FView.Warning; }
    // Shows the last status again, judged by the clock now (the threshold's timer does it).
    void Refresh();

private:
    TForwardingStatus FStatus;
    TForwardingView FView;
    std::function<void(QWidget *)> FAlert;
    std::function<QDateTime()> FNow;
    QTimer FThreshold; // single shot: when the oldest record will have waited too long
};
