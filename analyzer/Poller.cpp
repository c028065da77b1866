#include "analyzer/Poller.h"

#include "analyzer/RecordTime.h"
#include "serial/ComPort.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <span>
#include <system_error>

double CurrentLocalDateTime()
{
    return RecordTimeFromDateTime(QDateTime::currentDateTime());
}

TLinkInstant CurrentMonotonicTime()
{
    return std::chrono::steady_clock::now();
}

namespace {

// A failure of the line during a run, told apart from one of the owner's
// handlers: the first is worth reconnecting for, the second ends the run.
struct TLineFailure {
    std::string Text;
};

// The port's text, with the operating system's own words for the cause.
std::string PortErrorText(const std::exception &Error)
{
    std::string Text = Error.what();
    if (const auto *Ext = dynamic_cast<const EComPortExt *>(&Error))
        Text += ": " + std::system_category().message(int(Ext->WinCode()));
    return Text;
}

template <typename F>
auto OnLine(F &&Exchange)
{
    try {
        return Exchange();
    } catch (const std::exception &Error) {
        throw TLineFailure{PortErrorText(Error)};
    } catch (...) {
        throw TLineFailure{"unknown port error"};
    }
}

// How often an idle run looks whether its device is still there.
constexpr std::chrono::seconds kPresenceCheckInterval{1};

} // namespace

// ---------------------------------------------------------------------------
// TPollThread

TPollThread::TPollThread(const QString &PortName, const TPollPortFactory &PortFactory, TLocalClock Clock,
                         TMonotonicClock MonotonicClock, TLinkMonitor &Link,
                         std::chrono::milliseconds ReconnectInterval)
    : FClock(std::move(Clock))
    , FMonotonicClock(std::move(MonotonicClock))
    , FLink(Link)
    , FReconnectInterval(ReconnectInterval)
{
    FOpenFailure.PortName = PortName.toStdString();
    // A port that cannot be created or configured ends the run as soon as it
    // starts; the owner learns of it from OnStopping's Error alone.
    try {
        FPort = PortFactory(PortName);
        if (!FPort)
            FErrorFlag = true;
    } catch (...) {
        FPort.reset();
        FErrorFlag = true;
    }
}

TPollThread::~TPollThread()
{
    Join();
}

void TPollThread::Resume(TBindings Bindings)
{
    FBindings = std::move(Bindings);
    FThread = std::thread([this] { Execute(); });
}

void TPollThread::RequestTermination()
{
    {
        std::lock_guard Lock(FWakeMutex);
        FTerminated = true;
    }
    FWake.notify_all();
}

void TPollThread::Cancel()
{
    RequestTermination();
    FHandOff.Cancel();
}

void TPollThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

bool TPollThread::HandOff(const std::function<void()> &Fn)
{
    return FHandOff.Call(Fn);
}

// No failure leaves the thread: each step below catches its own, and the
// owner learns of the end through OnStopping.
void TPollThread::Execute()
{
    if (!FErrorFlag) {
        if (OpenPort())
            RunPasses();
        else
            ReportOpenFailure();
        ClosePort();
    }
    FLink.Update([](TLinkSnapshot &Link) { Link.Phase = TLinkPhase::Off; });
    FBindings.Terminated();
}

bool TPollThread::OpenPort()
{
    try {
        FPort->Open();
        return true;
    } catch (const EComPortOpen &e) {
        FOpenFailure = e.Failure();
        NotePortError(e);
    } catch (const EComPortExt &e) {
        // Opened, but the device refused its settings.
        FOpenFailure.OsError = static_cast<int>(e.WinCode());
        NotePortError(e);
    } catch (const std::exception &Error) {
        NotePortError(Error);
    } catch (...) {
    }
    return false;
}

// For the status bar's tooltip: why the port did not open.
void TPollThread::NotePortError(const std::exception &Error)
{
    FLink.Update([Text = PortErrorText(Error)](TLinkSnapshot &Link) { Link.LastPortError = Text; });
}

// The owner shows its message; the run ends once it is closed.
void TPollThread::ReportOpenFailure()
{
    try {
        HandOff(FBindings.ErrorOpenPort);
    } catch (...) {
        // A handler that threw ends the run all the same.
    }
    FErrorFlag = true;
    RequestTermination();
}

void TPollThread::RunPasses()
{
    FLineOpenedAt = FMonotonicClock();
    FLink.Update([](TLinkSnapshot &Link) { Link.Phase = TLinkPhase::Polling; });
    try {
        while (!FTerminated) {
            try {
                Pass();
            } catch (const TLineFailure &Failure) {
                // The operator started polling and expects it to go on: an
                // unplugged adapter or a device error is waited out.
                Reconnect(Failure.Text);
            }
        }
    } catch (...) {
        // A handler that threw ends the run; nothing is shown.
    }
}

void TPollThread::Reconnect(const std::string &Error)
{
    CloseQuietly();
    const TLinkInstant LostAt = FMonotonicClock();
    FLink.Update([&](TLinkSnapshot &Link) {
        Link.Phase = TLinkPhase::PortLost;
        Link.PortLostSince = LostAt;
        Link.LastPortError = Error;
        Link.UnansweredSince.reset();
    });
    // The pass state (gate, acknowledgement owed) lives in the owner's
    // record and comes back with the next pass.
    while (!WaitOrTerminated(FReconnectInterval)) {
        if (OpenPort()) {
            // The line may have gone with an acknowledgement on it.
            FOwedAckInDoubt = true;
            FLineOpenedAt = FMonotonicClock();
            FLink.Update([](TLinkSnapshot &Link) {
                Link.Phase = TLinkPhase::Polling;
                Link.PortLostSince.reset();
                ++Link.Reopens;
            });
            return;
        }
        CloseQuietly(); // an open that failed late may hold the device
    }
}

// A dead device may refuse even this; the descriptor is released all the same.
void TPollThread::CloseQuietly()
{
    try {
        FPort->Close();
    } catch (...) {
    }
}

void TPollThread::ClosePort()
{
    CloseQuietly(); // also after a failed open: an open that failed late may hold the device
    FPort.reset();  // the device is free before the owner hears of the end
}

void TPollThread::Pass()
{
    // A refused hand-off means the component is going away: end without
    // touching the line again, so that nothing the owner has not received is
    // acknowledged.
    if (!HandOff(FBindings.GetDevNumber) || FPass.DevNumber == 0) {
        RequestTermination();
        return;
    }
    FAddress = AnalyzerProtocol::AddressBytes(FPass.DevNumber);
    FLink.Update([this](TLinkSnapshot &Link) {
        Link.GateReference = FPass.LastTime;
        Link.AckPending = FPass.AckPending;
    });

    bool Sent = false;
    bool Served = true;
    if (FetchResult(Sent, Served)) {
        // The owner answers inside the hand-off whether it has the result
        // on disk; until it has, the analyzer keeps it.
        FPass.Secured = false;
        FNextSecureAttempt = std::chrono::steady_clock::now() + TPoller::kSecureRetryInterval;
        Served = HandOff(FBindings.PutResult);
    } else if (Served && FPass.AckPending && !FPass.Secured && SecureRetryDue()) {
        Served = HandOff(FBindings.SecureResult);
    }
    if (!Served) {
        RequestTermination();
        return;
    }
    if (FPass.AckPending) {
        const bool Withheld = !FPass.Secured;
        FLink.Update([Withheld](TLinkSnapshot &Link) { Link.AckWithheld = Withheld; });
    }
    if (FPass.AckPending && FPass.Secured) {
        Sent = true;
        const bool Acked = OnLine([this] { return AckResult(); });
        const double Now = Acked ? FClock() : 0;
        FLink.Update([&](TLinkSnapshot &Link) {
            if (Acked) {
                ++Link.AcksConfirmed;
                Link.LastValidReply = Now;
                Link.AckPending = false;
            } else {
                ++Link.AcksMissed;
            }
        });
        if (Acked) {
            FPass.AckPending = false;
            if (!HandOff(FBindings.PutResult)) {
                RequestTermination();
                return;
            }
        }
    }
    // Nothing went out (gate closed, nothing owed): without a pause the loop
    // would spin a core and flood the main thread until the gate opens.
    if (!Sent)
        IdleWait();
}

bool TPollThread::FetchResult(bool &Sent, bool &Served)
{
    FPass.RxBuffer.fill(0);
    // The gate goes by the record's wall-clock times; the silence that may
    // follow is measured on the monotonic clock.
    if (TPoller::GateShut(TPoller::GateElapsedMs(FClock(), FPass.LastTime)) || HoldFetchForOwedAck())
        return false;
    // An acknowledgement still owed is dropped by the next fetch, but not
    // one held back: the analyzer has never had it, and the owner asks
    // again for it to go out (SecureResult).
    if (FPass.AckPending && (!FPass.Secured || !RecordDroppedAck(Served)))
        return false;
    const TLinkInstant SentAt = FMonotonicClock();

    Sent = true;
    const auto Outcome = OnLine([this] { return AnalyzerProtocol::FetchResult(*FPort, FAddress, FPass.RxBuffer); });
    const double ReplyAt = Outcome.Accepted ? FClock() : 0;
    FLink.Update([&](TLinkSnapshot &Link) {
        ++Link.Fetches;
        Link.LastVerdict = Outcome.Verdict;
        Link.AckPending = Outcome.Accepted;
        if (Outcome.Accepted) {
            Link.LastValidReply = ReplyAt;
            Link.UnansweredSince.reset();
            return;
        }
        Link.AckWithheld = false; // the fetch dropped the acknowledgement owed
        if (Outcome.Verdict != AnalyzerProtocol::TReplyVerdict::NoReply)
            ++Link.Refused;
        if (!Link.UnansweredSince)
            Link.UnansweredSince = SentAt;
    });
    if (!Outcome.Accepted)
        return false;
    FPass.LastTime = ReplyAt;
    FPass.ValueCount = uint8_t(AnalyzerProtocol::ValueCountForLength(Outcome.Length));
    FPass.AckPending = true;
    return true;
}

// An acknowledgement owed when the line was opened went out before a kill,
// a stop or the loss of the line, and whether the analyzer took it is not
// known. Dropped by a fetch, the doubt would fall to the reply's bytes, and
// a new analysis the same to the byte as the last would pass for that one
// sent again and be lost. So the fetch waits while the pass sends the
// acknowledgement (the analyzer echoes it whether it took it before or takes
// it now), though no longer than the 125 s it would have had within a run,
// so that an analyzer that never echoes does not stop polling.
bool TPollThread::HoldFetchForOwedAck()
{
    if (!FPass.AckPending)
        FOwedAckInDoubt = false; // echoed, or nothing was owed
    const auto Window = std::chrono::milliseconds(static_cast<long long>(TPoller::kFetchIntervalMs));
    if (FOwedAckInDoubt && FMonotonicClock() - FLineOpenedAt > Window)
        FOwedAckInDoubt = false; // never echoed: the fetch drops it, as within a run
    return FOwedAckInDoubt;
}

// The fetch about to go drops the acknowledgement still owed, which the
// analyzer never echoed. The owner's record says so on disk first: still
// owing it there, a kill before the fetch's reply reaches the disk would
// have the next start send it, and the analyzer would take it for that
// reply, which is then lost. While the owner cannot write, the fetch waits
// (the acknowledgement keeps going out, and its echo settles it too), and
// the owner is asked again about once a second: each attempt may cost it
// several writes.
bool TPollThread::RecordDroppedAck(bool &Served)
{
    const auto Now = std::chrono::steady_clock::now();
    if (Now < FNextDropAttempt)
        return false;
    FPass.DropRecorded = false;
    if (!HandOff(FBindings.DropAck)) {
        Served = false;
        return false;
    }
    if (!FPass.DropRecorded) {
        FNextDropAttempt = Now + TPoller::kSecureRetryInterval;
        return false;
    }
    FPass.AckPending = false;
    return true;
}

bool TPollThread::AckResult()
{
    return AnalyzerProtocol::AckResult(*FPort, FAddress);
}

bool TPollThread::SecureRetryDue()
{
    const auto Now = std::chrono::steady_clock::now();
    if (Now < FNextSecureAttempt)
        return false;
    FNextSecureAttempt = Now + TPoller::kSecureRetryInterval;
    return true;
}

void TPollThread::IdleWait()
{
    if (!WaitOrTerminated(std::chrono::milliseconds(TPoller::kIdleWaitMs)))
        CheckPresence();
}

bool TPollThread::WaitOrTerminated(std::chrono::milliseconds Duration)
{
    std::unique_lock Lock(FWakeMutex);
    return FWake.wait_for(Lock, Duration, [this] { return FTerminated.load(); });
}

// While the gate is shut nothing goes over the line for two minutes; a
// device that has gone is noticed here instead of at the next fetch.
void TPollThread::CheckPresence()
{
    const auto Now = std::chrono::steady_clock::now();
    if (Now < FNextPresenceCheck)
        return;
    FNextPresenceCheck = Now + kPresenceCheckInterval;
    if (!FPort->Present())
        throw TLineFailure{std::system_category().message(ENODEV)};
}

// ---------------------------------------------------------------------------
// TPoller

double TPoller::GateElapsedMs(double Now, double Reference)
{
    return std::round((Now - Reference) * 86'400'000.0);
}

bool TPoller::GateShut(double ElapsedMs)
{
    return std::fabs(ElapsedMs) <= kFetchIntervalMs;
}

TPoller::TPoller(QObject *Owner) : QObject(Owner)
{
    // By pointer to member, so that a rename fails to compile. (invokeMethod's
    // functor form would make its slot object on the polling thread and hand
    // it over inside Qt, out of the thread sanitizer's sight; this one is made
    // and called on the main thread.)
    connect(this, &TPoller::PollThreadEnded, this, &TPoller::ThreadTerminated, Qt::QueuedConnection);
}

TPoller::~TPoller()
{
    if (!FPollThread)
        return;
    // A waiting hand-off is released instead of served: the owner may be
    // half gone, and the main thread must not wait for a thread that waits
    // for the main thread.
    FPollThread->Cancel();
    FPollThread->Join();
    if (!FEnding) {
        FEnding = true;
        try {
            TPoller::DoStopping(FPollThread->ErrorFlag());
        } catch (...) {
            // Nowhere to report it from a destructor.
        }
    }
    FActive = false;
    FPollThread.reset();
}

void TPoller::Start()
{
    if (FActive)
        return;
    QPointer<TPoller> Self(this);
    DoStarting();
    if (!Self || FActive) // gone, or started from inside the handler
        return;
    FActive = true;
    FEnding = false;
    FLink.Update([](TLinkSnapshot &Link) {
        Link = TLinkSnapshot{};
        Link.Phase = TLinkPhase::Opening;
    });
    FPollThread =
        std::make_unique<TPollThread>(FPortName, FPortFactory, FClock, FMonotonicClock, FLink, FReconnectInterval);

    TPollThread::TBindings Bindings;
    Bindings.ErrorOpenPort = [this] { DoErrorOpenPort(); };
    Bindings.GetDevNumber = [this] { DoGetDevNumber(); };
    Bindings.PutResult = [this] { DoPutResult(); };
    Bindings.SecureResult = [this] { SecureOwed(); };
    Bindings.DropAck = [this] { DropOwed(); };
    Bindings.Terminated = [this] { emit PollThreadEnded(QPrivateSignal()); };
    try {
        FPollThread->Resume(std::move(Bindings));
    } catch (...) {
        // No thread could be had: the run ends as one whose port failed.
        FEnding = true;
        FLink.Update([](TLinkSnapshot &Link) { Link.Phase = TLinkPhase::Off; });
        DoStopping(true);
        if (!Self)
            return;
        FActive = false;
        FPollThread.reset();
    }
}

void TPoller::Stop()
{
    if (FActive && FPollThread)
        FPollThread->RequestTermination();
}

void TPoller::Cancel()
{
    if (FActive && FPollThread)
        FPollThread->Cancel();
}

void TPoller::ThreadTerminated()
{
    if (!FPollThread || FEnding)
        return;
    FPollThread->Join(); // the body has returned; this only reaps it
    FEnding = true;
    QPointer<TPoller> Self(this);
    DoStopping(FPollThread->ErrorFlag());
    if (!Self)
        return;
    FActive = false;
    FPollThread.reset();
}

void TPoller::DoStarting()
{
    if (OnStarting)
        OnStarting(this);
}

void TPoller::DoStopping(bool Error)
{
    if (OnStopping)
        OnStopping(this, Error);
}

void TPoller::DoGetDevNumber()
{
    QPointer<TPoller> Self(this);
    if (OnGetDevNumber)
        OnGetDevNumber(this);
    if (!Self || !FPollThread)
        return;
    // The thread's timing and acknowledgement state come from the owner's
    // record every pass, so they carry over from one run to the next.
    TPollThread::TPassState &Pass = FPollThread->PassState();
    Pass.DevNumber = FMeasResult.DevNumber;
    Pass.LastTime = FMeasResult.ResultTime;
    Pass.AckPending = FMeasResult.AckPending;
}

void TPoller::DoPutResult()
{
    if (!FPollThread)
        return;
    const TPollThread::TPassState &Pass = FPollThread->PassState();
    if (Pass.AckPending) { // a reply has just been accepted
        const int Count = Pass.ValueCount;
        const auto Bytes =
            std::span<const uint8_t>(Pass.RxBuffer).first(size_t(AnalyzerProtocol::ReplyLengthForValueCount(Count)));
        // The previous reply's acknowledgement is still owed, or this fetch
        // dropped it: the gate reopened without the analyzer ever echoing it,
        // so the analyzer still holds that analysis and may have sent it again.
        FMeasResult.Repeated = (FMeasResult.AckPending || FLastReplyDropped) && std::ranges::equal(Bytes, FLastReply);
        FLastReply.assign(Bytes.begin(), Bytes.end());
        FLastReplyDropped = false;
        const auto Reply = AnalyzerProtocol::DecodeReply(Pass.RxBuffer, Count);
        FMeasResult.Status = Reply.Status;
        FMeasResult.GroupNumber = Reply.GroupNumber;
        // Values beyond this reply's count keep what they held.
        for (int i = 0; i < Count; ++i)
            FMeasResult.Values[i] = Reply.Values[i];
        FMeasResult.UndecodedValues = Reply.MalformedBits();
        FMeasResult.DevNumber = Pass.DevNumber;
        FMeasResult.ResultTime = Pass.LastTime;
        FMeasResult.ValueCount = uint8_t(Count);
    }
    FMeasResult.AckPending = Pass.AckPending;
    const bool Accepted = Pass.AckPending;
    QPointer<TPoller> Self(this);
    if (OnPutResult)
        OnPutResult(this);
    // A reply just accepted: may the analyzer be acknowledged?
    if (Accepted && Self && FPollThread)
        SecureOwed();
}

bool TPoller::DoSecureResult()
{
    return OnSecureResult ? OnSecureResult(this) : true;
}

void TPoller::SecureOwed()
{
    QPointer<TPoller> Self(this);
    const bool Secured = DoSecureResult();
    if (Self && FPollThread)
        FPollThread->PassState().Secured = Secured;
}

bool TPoller::DoDropAck()
{
    return OnDropAck ? OnDropAck(this) : true;
}

void TPoller::DropOwed()
{
    QPointer<TPoller> Self(this);
    FMeasResult.AckPending = false;
    const bool Recorded = DoDropAck();
    if (!Self || !FPollThread)
        return;
    if (Recorded)
        FLastReplyDropped = true;
    else
        FMeasResult.AckPending = true; // still owed
    FPollThread->PassState().DropRecorded = Recorded;
}

void TPoller::DoErrorOpenPort()
{
    if (OnErrorOpenPort)
        OnErrorOpenPort(this);
}
