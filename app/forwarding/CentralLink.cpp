/*
 * Ties the central link's worker to the window. Restart reads the settings file, shows the status
 * field only when that file exists, and starts a TForwarder when the settings name a database. The
 * worker's status reports travel through a shared TStatusSink, which posts them to the field on
 * the main thread. StopWorker detaches the sink before stopping the forwarder, so a worker still
 * running after its one-second wait finds no receiver. Editing the settings writes the file and
 * then restarts the link.
 */
#include "app/forwarding/CentralLink.h"

#include "app/forwarding/CentralSettingsDialog.h"
#include "app/forwarding/ForwardingStatusField.h"
#include "app/texts/ProgramTexts.h"
#include "storage/FileError.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

#include <mutex>

// Where the worker's reports go: the link while it listens, nowhere after.
// A worker that Stop did not wait for may still report; it finds no one.
struct TCentralLink::TStatusSink {
    // Guards Receiver, set on the main thread, read on the worker's.
    std::mutex Mutex;
    TCentralLink *Receiver = nullptr;

    void Post(const TForwardingStatus &Status)
    {
        std::lock_guard lock(Mutex);
        if (!Receiver)
            return;
        TForwardingStatusField *field = Receiver->FField;
        // Queued, so Show runs on the field's thread; Status is captured by copy so the queued
        // call owns its value.
        QMetaObject::invokeMethod(
            field, [field, Status] { field->Show(Status); }, Qt::QueuedConnection);
    }
    void Detach()
    {
        std::lock_guard lock(Mutex);
        Receiver = nullptr;
    }
};

TCentralLink::TCentralLink(QWidget *Window, QStatusBar *Bar, QString SettingsFileName, QString OutboxFileName,
                           TForwarderOptions Options)
    : QObject(Window)
    , FWindow(Window)
    , FSettingsFileName(std::move(SettingsFileName))
    , FOutboxFileName(std::move(OutboxFileName))
    , FOptions(Options)
    , FField(new TForwardingStatusField(Bar))
    , FSettingsAction(new QAction(ProgramTexts::sCentralSettingsMenu(), this))
{
    FSettingsAction->setObjectName(QStringLiteral("actCentralSettings"));
    connect(FSettingsAction, &QAction::triggered, this, &TCentralLink::EditSettings);
    Bar->addPermanentWidget(FField);
    FField->hide();
}

TCentralLink::~TCentralLink()
{
    StopWorker();
}

void TCentralLink::Start()
{
    Restart();
}

void TCentralLink::Wake()
{
    if (FForwarder)
        FForwarder->Wake();
}

void TCentralLink::ReportOutboxOpening(const TOutboxOpening &Opening)
{
    if (Opening.Message.isEmpty() || !QFileInfo::exists(FSettingsFileName))
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, ProgramTexts::sOutboxCaption(), Opening.Message, QMessageBox::Ok,
                                FWindow);
    box->setObjectName(QStringLiteral("OutboxOpeningReport"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TCentralLink::Stop()
{
    StopWorker();
}

void TCentralLink::StopWorker()
{
    // Detach comes first because the worker's callback holds its own share of the sink; resetting
    // FSink alone would leave it posting to this link.
    if (FSink)
        FSink->Detach();
    FSink.reset();
    if (FForwarder)
        FForwarder->Stop(std::chrono::seconds(1));
    FForwarder.reset();
}

void TCentralLink::Restart()
{
    // An earlier worker is stopped first, so one link runs at most one forwarder.
    StopWorker();
    const bool present = QFileInfo::exists(FSettingsFileName);
    TForwardingStatus status;
    try {
        FSettings = ReadCentralSettings(FSettingsFileName);
    } catch (const EFileError &e) {
        // A file that exists but cannot be read leaves the link off, with the problem and its
        // cause shown in the field.
        FSettings = {};
        status.State = TForwardingStatus::TState::Problem;
        status.Problem = TCentralProblem::Other;
        status.Detail = e.Cause();
    }
    // Without the file nothing of the link shows.
    FField->setVisible(present);
    // Shown before any worker starts, so an off or unreadable configuration still replaces an
    // older status.
    FField->Show(status);
    if (!FSettings.Enabled())
        return;
    FSink = std::make_shared<TStatusSink>();
    FSink->Receiver = this;
    FForwarder = std::make_unique<TForwarder>(FOutboxFileName, FSettings.Database, FOptions);
    // The callback holds the sink by shared pointer, so the sink outlives this link if the worker
    // does.
    FForwarder->Start([sink = FSink](const TForwardingStatus &Status) { sink->Post(Status); });
    // The forwarder's current status shows at once, before its first report arrives.
    FField->Show(FForwarder->Status());
}

void TCentralLink::EditSettings()
{
    TCentralSettingsDialog dialog(FSettings, FWindow);
    // Unchanged settings are neither written nor followed by a restart.
    if (dialog.exec() != QDialog::Accepted || dialog.Settings() == FSettings)
        return;
    try {
        WriteCentralSettings(FSettingsFileName, dialog.Settings());
    } catch (const EFileError &e) {
        QMessageBox::critical(
            FWindow, ProgramTexts::sCentralSettingsCaption(),
            ProgramTexts::sCentralSettingsNotWritten().arg(QDir::toNativeSeparators(FSettingsFileName), e.Cause()));
        // After a failed write the running link keeps its old settings.
        return;
    }
    Restart();
}
