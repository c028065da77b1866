#include "app/window/PollingController.h"

#include "app/link/PortOpenMessage.h"
#include "app/results/ResultEntry.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/AppError.h"
#include "app/window/JournalSession.h"
#include "serial/SerialPortList.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

TPollingController::TPollingController(TPoller &Poller, TJournalSession &Session, TMeasResult &PollState,
                                       TWindow Window)
    : FPoller(Poller), FSession(Session), FPollState(PollState), FWindow(std::move(Window))
{
    FPoller.OnStarting = [this](QObject *) { Starting(); };
    FPoller.OnStopping = [this](QObject *, bool) { Stopping(); };
    FPoller.OnGetDevNumber = [this](QObject *) { GetDevNumber(); };
    // An error while entering a result is shown, and polling goes on; it
    // must not end the polling thread, which would rethrow it.
    FPoller.OnPutResult = [this](QObject *) { RunReportingErrors([&] { PutResult(); }); };
    FPoller.OnSecureResult = [this](QObject *) { return SecureResult(); };
    FPoller.OnDropAck = [this](QObject *) { return DropAck(); };
    FPoller.OnErrorOpenPort = [this](QObject *) { ErrorOpenPort(); };
}

TPollingController::~TPollingController()
{
    FPoller.OnStarting = nullptr;
    FPoller.OnStopping = nullptr;
    FPoller.OnGetDevNumber = nullptr;
    FPoller.OnPutResult = nullptr;
    FPoller.OnSecureResult = nullptr;
    FPoller.OnDropAck = nullptr;
    FPoller.OnErrorOpenPort = nullptr;
}

void TPollingController::Toggle()
{
    if (FPoller.Active()) {
        FPoller.Stop();
        return;
    }
    if (FWindow.Closing())
        return;
    FWindow.CommitTypedDeviceNumber();
    FPoller.Start();
}

void TPollingController::WaitWhileActive()
{
    if (!FPoller.Active())
        return;
    // From inside one of the poller's own hand-offs (the end of a session
    // arriving while the box about the port is open) the poller waits for
    // this very thread: it is released instead of waited for.
    if (FPoller.InsideHandOff())
        FPoller.Cancel();
    // Commands stay off while the poller finishes its pass.
    FWindow.EnableCommands(false);
    QTimer tick; // wakes the wait even if no event comes for a while
    tick.start(50);
    while (FPoller.Active())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    FWindow.EnableCommands(true);
}

void TPollingController::GoOnFrom(const TPollSnapshot &Poll)
{
    // As from one polling run to the next: an acknowledgement still owed is
    // repeated, and the same analysis sent again is recognised.
    FPollState = Poll.State;
    FPoller.SetMeasResult(FPollState);
    FPoller.SetLastReply({Poll.LastReply.begin(), Poll.LastReply.end()});
}

TLinkInput TPollingController::LinkInput() const
{
    TLinkInput in;
    in.Active = FPoller.Active();
    in.Link = FPoller.LinkSnapshot();
    in.Now = FPoller.Clock()();
    in.MonotonicNow = FPoller.MonotonicClock()();
    in.PortName = FPoller.PortName();
    in.PortPresent = SerialPortPresent(in.PortName.toStdString());
    in.DevNumber = DeviceNumberFromValue(FWindow.TypedDeviceNumber());
    in.LastResultTime = FPollState.ResultTime;
    return in;
}

void TPollingController::Starting()
{
    FWindow.ShowPolling(true);
}

void TPollingController::Stopping()
{
    FWindow.ShowPolling(false);
}

void TPollingController::GetDevNumber()
{
    FPollState.DevNumber = DeviceNumberFromValue(FWindow.TypedDeviceNumber());
    FPoller.SetMeasResult(FPollState);
}

void TPollingController::PutResult()
{
    FPollState = FPoller.MeasResult();
    // The poll state goes into the log too, so that an acknowledgement owed
    // at a crash is still owed after the restart.
    const TPollSnapshot poll = Snapshot(FPollState);
    if (!IsResultToEnter(FPollState)) {
        FSession.NotePoll(poll);
        return;
    }
    // On disk in the log before the poller acknowledges it.
    FSession.EnterResult(ResultCellTexts(FPollState, QLocale()), poll);
}

bool TPollingController::SecureResult()
{
    // Not acknowledged while in doubt; the poller asks again.
    try {
        return FSession.SecureResults();
    } catch (...) {
        return false;
    }
}

bool TPollingController::DropAck()
{
    // The record keeps owing the acknowledgement until the log says it is
    // dropped: a start after a kill would send it, and the analyzer would
    // take it for the reply of the fetch about to go.
    const TMeasResult dropped = FPoller.MeasResult();
    try {
        if (!FSession.NotePollOnDisk(Snapshot(dropped)))
            return false;
    } catch (...) {
        return false;
    }
    FPollState = dropped;
    return true;
}

TPollSnapshot TPollingController::Snapshot(const TMeasResult &State) const
{
    const std::vector<uint8_t> &reply = FPoller.LastReply();
    return {State, QByteArray(reinterpret_cast<const char *>(reply.data()), qsizetype(reply.size()))};
}

void TPollingController::ErrorOpenPort()
{
    QString text = ProgramTexts::sPortOpenError();
    // The thread waits inside this hand-off, so its record of the failure is settled.
    if (const TPollThread *thread = FPoller.PollThread())
        text += QLatin1Char('\n') + PortOpenFailureLine(thread->OpenFailure(), CurrentUserName());
    FWindow.ShowError(text);
}
