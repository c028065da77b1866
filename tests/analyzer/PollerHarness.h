#pragma once

// An owner for the poller in tests: wires every event the way the main window
// does (a kept record that carries the device number in and each result out)
// and logs what happened, with a clock that tests move by hand.

#include "analyzer/Poller.h"
#include "tests/support/AnalyzerPort.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Wraps a run's port to tell whether the device is open, from any thread.
class TWatchedPort final : public IPollPort {
public:
    TWatchedPort(std::unique_ptr<IPollPort> Inner, std::atomic<bool> &IsOpen)
        : FInner(std::move(Inner)), FIsOpen(IsOpen)
    {
    }
    void Open() override
    {
        FInner->Open();
        FIsOpen = true;
    }
    void Close() override
    {
        FInner->Close();
        FIsOpen = false;
    }
    bool Present() const override { return FInner->Present(); }
    void ClearBuffer(bool Input, bool Output) override { FInner->ClearBuffer(Input, Output); }
    int32_t Write(const void *Buffer, int32_t Count) override { return FInner->Write(Buffer, Count); }
    int32_t Read(void *Buffer, int32_t Count) override { return FInner->Read(Buffer, Count); }

private:
    std::unique_ptr<IPollPort> FInner;
    std::atomic<bool> &FIsOpen;
};

class TTestOwner {
public:
    TMeasResult PollState{};
    uint16_t DevNumber = 1;
    Emulator::TFakeClock Clock;

    std::vector<std::string> Events; // in order, consecutive repeats folded
    int GetDevNumberCount = 0;
    std::vector<TMeasResult> Puts; // the record as each OnPutResult saw it
    int StoppingCount = 0;
    bool StopError = false;
    // The answer to a fetch about to drop the acknowledgement owed: whether
    // the owner has recorded it dropped (its record then owes none).
    bool DropRecorded = true;
    std::vector<TMeasResult> Drops; // the record as each OnDropAck saw it

    std::atomic<bool> PortOpen{false}; // the run's port, when started by StartOn
    bool PortOpenInStopping = true;

    // Extra work inside a handler, run after the logging.
    std::function<void()> AfterGetDevNumber, AfterPutResult, AfterErrorOpenPort, AfterStopping;

    // Last, so that the handlers' data outlive the component (its destruction
    // still fires OnStopping). DestroyPoller ends it early.
    std::unique_ptr<TPoller> Poller = std::make_unique<TPoller>();
    TPoller &Meas = *Poller;

    TTestOwner()
    {
        Meas.SetClock(Clock.AsClock());
        Meas.SetMonotonicClock(Clock.AsMonotonicClock());
        Meas.OnStarting = [this](QObject *) { Log("Starting"); };
        Meas.OnGetDevNumber = [this](QObject *) {
            Log("GetDevNumber");
            ++GetDevNumberCount;
            PollState.DevNumber = DevNumber;
            Meas.SetMeasResult(PollState);
            if (AfterGetDevNumber)
                AfterGetDevNumber();
        };
        Meas.OnPutResult = [this](QObject *) {
            PollState = Meas.MeasResult();
            Puts.push_back(PollState);
            Log(PollState.AckPending ? "PutResult" : "PutAck");
            if (AfterPutResult)
                AfterPutResult();
        };
        Meas.OnDropAck = [this](QObject *) {
            Drops.push_back(Meas.MeasResult());
            Log("DropAck");
            if (DropRecorded)
                PollState = Meas.MeasResult();
            return DropRecorded;
        };
        Meas.OnErrorOpenPort = [this](QObject *) {
            Log("ErrorOpenPort");
            if (AfterErrorOpenPort)
                AfterErrorOpenPort();
        };
        Meas.OnStopping = [this](QObject *, bool Error) {
            Log(Error ? "Stopping(Error)" : "Stopping");
            ++StoppingCount;
            StopError = Error;
            PortOpenInStopping = PortOpen;
            if (AfterStopping)
                AfterStopping();
        };
    }

    // Starts a run on the emulated analyzer through the real serial port.
    void StartOn(const Emulator::PtyAnalyzer &Analyzer) { StartOnPort(PortName(Analyzer)); }
    void StartOnPort(const QString &Name)
    {
        Meas.SetPortName(Name);
        Meas.SetPortFactory([this](const QString &Name) -> std::unique_ptr<IPollPort> {
            return std::make_unique<TWatchedPort>(CreatePollComPort(Name), PortOpen);
        });
        Meas.Start();
    }
    void DestroyPoller() { Poller.reset(); }

    // The owner's way of waiting for the end: the event loop runs while Active.
    bool WaitUntilIdle(int TimeoutMs = 15'000)
    {
        return WaitFor([this] { return !Meas.Active(); }, TimeoutMs);
    }
    bool StopAndWait(int TimeoutMs = 15'000)
    {
        Meas.Stop();
        return WaitUntilIdle(TimeoutMs);
    }

private:
    void Log(const std::string &Event)
    {
        if (Events.empty() || Events.back() != Event)
            Events.push_back(Event);
    }
};
