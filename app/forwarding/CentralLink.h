#pragma once

// The station's link to the central database as the window has it: the
// settings file NivaraCentral.ini, the forwarding worker that runs while it
// names a database, the status bar's field (shown only when the file is
// there) and the settings dialog of the "Сервис" menu. The window creates
// it, wakes it when the outbox takes a record, and stops it when closing
// (at most a second's wait).

#include "app/forwarding/CentralSettings.h"
#include "app/forwarding/Forwarder.h"
#include "app/forwarding/Outbox.h"

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QStatusBar;
class QWidget;
class TForwardingStatusField;

class TCentralLink : public QObject {
    Q_OBJECT
public:
    // SettingsFileName: NivaraCentral.ini; OutboxFileName: the outbox the
    // worker reads. The field goes into Bar; the dialog belongs to Window.
    TCentralLink(QWidget *Window, QStatusBar *Bar, QString SettingsFileName, QString OutboxFileName,
                 TForwarderOptions Options = {});
    ~TCentralLink() override;

    // Reads the settings and starts the worker when they name a database.
    void Start();
    // The outbox has a new record.
    void Wake();
    // Start-up: tells the operator of an outbox found damaged and replaced,
    // or one that cannot be used, when the settings file is there (without
    // it nothing of the link shows). The box does not hold start-up up.
    void ReportOutboxOpening(const TOutboxOpening &Opening);
    // Closing: the worker is asked to end and waited for at most a second.
    void Stop();
    // The "Сервис" menu's item; its dialog writes the settings and restarts the link.
    QAction *SettingsAction() const { return FSettingsAction; }
    void EditSettings();

    const TCentralSettings &Settings() const { return FSettings; }
    TForwardingStatusField *Field() const { return FField; }

private:
    struct TStatusSink;
    void Restart();
    void StopWorker();

    QWidget *FWindow;
    QString FSettingsFileName;
    QString FOutboxFileName;
    TForwarderOptions FOptions;
    TCentralSettings FSettings;
    TForwardingStatusField *FField;
    QAction *FSettingsAction;
    std::shared_ptr<TStatusSink> FSink;
    std::unique_ptr<TForwarder> FForwarder;
};
