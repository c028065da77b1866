/*
 * Keeps the last status and rebuilds its view on each Show or timer shot. While records wait below
 * the threshold, a single-shot timer is armed for the moment the oldest crosses it.
 */
#include "app/forwarding/ForwardingStatusField.h"

#include <QApplication>

TForwardingStatusField::TForwardingStatusField(QWidget *Parent)
    : QLabel(Parent)
    , FAlert([](QWidget *Window) { QApplication::alert(Window); })
    , FNow([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("ForwardingStatusField"));
    FThreshold.setSingleShot(true);
    connect(&FThreshold, &QTimer::timeout, this, &TForwardingStatusField::Refresh);
}

void TForwardingStatusField::Show(const TForwardingStatus &Status)
{
    FStatus = Status;
    Refresh();
}

void TForwardingStatusField::Refresh()
{
    const QDateTime now = FNow();
    const bool wasWarning = FView.Warning;
    FView = ForwardingView(FStatus, now);
    setText(FView.Text);
    setToolTip(FView.ToolTip);
    setStyleSheet(FView.Warning ? QStringLiteral("QLabel { background-color: #d32f2f; color: white; }") : QString());
    // Alerts only on the change from not warning to warning.
    if (FView.Warning && !wasWarning && FAlert)
        FAlert(window());
    FThreshold.stop();
    if (!FView.Warning && FStatus.Waiting > 0 && FStatus.Oldest.isValid()) {
        // An oldest record 29 minutes old gives 60 s plus 1 s. The clamp to 1 s–24 h makes a past
        // crossing fire soon and a far one retry daily.
        const qint64 ms = now.msecsTo(FStatus.Oldest.addSecs(kForwardingWarnAfterSecs)) + 1000;
        FThreshold.start(int(std::clamp<qint64>(ms, 1000, 24LL * 3600 * 1000)));
    }
}
