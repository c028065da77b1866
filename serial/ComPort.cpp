/*
 * Runs a serial port on an IComDevice, turning every nonzero device error into an exception
 * through RaiseError. FConnected gates each Apply step, so settings changed while closed are only
 * stored. Open applies them all at once in the order queue sizes, line, time-outs. The settings
 * groups call back into the port's Apply methods whenever one of their values changes. A failed
 * open throws EComPortOpen, which carries a TPortOpenFailure.
 */
#include "serial/ComPort.h"

// ---- settings groups ----------------------------------------------------

void TComTimeouts::Apply()
{
    FComPort.ApplyTimeouts();
}

void TComParity::Apply()
{
    FComPort.ApplyLineSettings();
}

void TComFlowControl::Apply()
{
    FComPort.ApplyLineSettings();
}

void TComBuffer::Apply()
{
    FComPort.ApplyQueueSizes();
}

// ---- port ---------------------------------------------------------------

TComPort::TComPort() : TComPort(CreateComDevice()) {}

// Takes ownership of the device; it must not be null, since the destructor calls it unchecked.
TComPort::TComPort(std::unique_ptr<IComDevice> Device) : FDevice(std::move(Device)) {}

TComPort::~TComPort()
{
    // Close throws when the device's own Close fails, which can leave the device open; the check
    // below then forces a Release.
    try {
        Close();
    } catch (...) {
        // A port that cannot be closed cleanly is released below all the same.
    }
    if (FDevice->IsOpen())
        FDevice->Release();
    FConnected = false;
}

std::string TComPort::ComErrorText(int Code)
{
    switch (Code) {
    case ceOpenFailed: return "Unable to open com port";
    case ceWriteFailed: return "WriteFile function failed";
    case ceReadFailed: return "ReadFile function failed";
    case ceInvalidAsync: return "Invalid Async parameter";
    case cePurgeFailed: return "PurgeComm function failed";
    case ceSetStateFailed: return "SetCommState function failed";
    case ceSetTimeoutsFailed: return "SetCommTimeouts failed";
    case ceSetupComFailed: return "SetupComm function failed";
    case ceClearComErrorFailed: return "ClearCommError function failed";
    case ceModemStatusFailed: return "GetCommModemStatus function failed";
    default: return "Unknown Error #" + std::to_string(Code);
    }
}

void TComPort::RaiseError(TComError Code, int32_t OsError) const
{
    // For example, with port COM1, ceInvalidAsync and no OS error gives "COM1 Error: Invalid Async
    // parameter"; a nonzero error instead gives "COM Port Error: Invalid Async parameter on COM1"
    // as an EComPortExt.
    if (OsError == 0)
        throw EComPort(Code, FPortName + " Error: " + ComErrorText(Code));
    throw EComPortExt(Code, static_cast<uint32_t>(OsError),
                      "COM Port Error: " + ComErrorText(Code) + " on " + FPortName);
}

void TComPort::Open()
{
    if (FConnected)
        return;
    CreateHandle();
    // Must be set before ApplySettings, because each Apply step returns early while FConnected is
    // false.
    FConnected = true;
    try {
        ApplySettings();
    } catch (...) {
        // A settings failure releases the device directly, without the discard that Close would
        // try, and rethrows the original error.
        FDevice->Release();
        FConnected = false;
        throw;
    }
    // Line events are not watched, whatever Events holds.
    if (const TOsError e = FDevice->QueryModemStatus())
        RaiseError(ceModemStatusFailed, e); // the port stays open; the caller's Close releases it
}

void TComPort::Close()
{
    if (!FConnected)
        return;
    // If DestroyHandle throws, FConnected stays true, matching a device that stayed open.
    DestroyHandle();
    FConnected = false;
}

void TComPort::CreateHandle()
{
    const std::string path = ComDevicePath(FPortName);
    if (const TOsError e = FDevice->Open(path)) {
        // The established line stays exactly as it was; the cause follows
        // on a line of its own, in the system's language.
        ComDebugOutput("CreateFile " + path);
        ComDebugOutput(OsErrorText(e));
        // Holder starts unset; only a busy failure asks the device who holds it.
        TPortOpenFailure failure{FPortName, path, e, ClassifyOpenError(e), std::nullopt};
        if (failure.Kind == TPortFailureKind::Busy) {
            failure.Holder = FDevice->BusyHolder();
            failure.ExclusiveLeftBehind = FDevice->ExclusiveLeftBehind();
        }
        throw EComPortOpen(static_cast<uint32_t>(e),
                           "COM Port Error: " + ComErrorText(ceOpenFailed) + " on " + FPortName, std::move(failure));
    }
}

void TComPort::DestroyHandle()
{
    // A failing device Close is reported as a purge failure, since that Close discards pending I/O
    // first.
    if (const TOsError e = FDevice->Close())
        RaiseError(cePurgeFailed, e);
}

void TComPort::ApplySettings()
{
    // The first step that fails stops the rest.
    ApplyQueueSizes();
    ApplyLineSettings();
    ApplyTimeouts();
}

void TComPort::ApplyLineSettings()
{
    if (!FConnected)
        return;
    if (const TOsError e = FDevice->SetLine(LineSettings()))
        RaiseError(ceSetStateFailed, e);
}

void TComPort::ApplyTimeouts()
{
    if (!FConnected)
        return;
    if (const TOsError e = FDevice->SetTimeouts(FTimeouts.Values()))
        RaiseError(ceSetTimeoutsFailed, e);
}

void TComPort::ApplyQueueSizes()
{
    if (!FConnected)
        return;
    if (const TOsError e = FDevice->SetQueueSizes(FBuffer.InputSize(), FBuffer.OutputSize()))
        RaiseError(ceSetupComFailed, e);
}

TLineSettings TComPort::LineSettings() const
{
    TLineSettings s;
    // For example, br9600 gives 9600, while brCustom uses FCustomBaudRate as given.
    s.BaudRate = FBaudRate == brCustom ? FCustomBaudRate : BaudRateValue(FBaudRate);
    s.DataBits = FDataBits;
    s.StopBits = FStopBits;
    s.Parity = FParity.Bits();
    s.ParityCheck = FParity.Check();
    s.ParityReplace = FParity.Replace();
    s.ReplaceChar = FParity.ReplaceChar();
    s.OutCTSFlow = FFlowControl.OutCTSFlow();
    s.OutDSRFlow = FFlowControl.OutDSRFlow();
    s.ControlDTR = FFlowControl.ControlDTR();
    s.ControlRTS = FFlowControl.ControlRTS();
    s.XonXoffOut = FFlowControl.XonXoffOut();
    s.XonXoffIn = FFlowControl.XonXoffIn();
    s.DSRSensitivity = FFlowControl.DSRSensitivity();
    s.TxContinueOnXoff = FFlowControl.TxContinueOnXoff();
    s.XonChar = FFlowControl.XonChar();
    s.XoffChar = FFlowControl.XoffChar();
    s.DiscardNull = FDiscardNull;
    s.EventChar = FEventChar;
    return s;
}

void TComPort::ClearBuffer(bool Input, bool Output)
{
    // A closed port fails with the platform's not-open error as its OS cause.
    if (!FConnected)
        RaiseError(cePurgeFailed, NotOpenError());
    if (const TOsError e = FDevice->Purge(Input, Output))
        RaiseError(cePurgeFailed, e);
}

int32_t TComPort::Write(const void *Buffer, int32_t Count)
{
    if (!FConnected)
        RaiseError(ceWriteFailed, NotOpenError());
    // The connection check comes first, so a closed port throws even for a zero count.
    if (Count <= 0)
        return 0;
    if (Buffer == nullptr)
        RaiseError(ceInvalidAsync, 0);
    const TTransfer t = FDevice->Write(Buffer, Count);
    // A time-out is no error here: the returned count may be smaller than the count requested.
    if (t.Error)
        RaiseError(ceWriteFailed, t.Error);
    return t.Count;
}

int32_t TComPort::Read(void *Buffer, int32_t Count)
{
    if (!FConnected)
        RaiseError(ceReadFailed, NotOpenError());
    // No room at all: the destination is not touched.
    if (Count <= 0)
        return 0;
    if (Buffer == nullptr)
        RaiseError(ceInvalidAsync, 0);
    const TTransfer t = FDevice->Read(Buffer, Count);
    if (t.Error)
        RaiseError(t.QueueQueryFailed ? ceClearComErrorFailed : ceReadFailed, t.Error);
    return t.Count;
}

// ---- property setters ---------------------------------------------------

void TComPort::SetConnected(bool Value)
{
    if (Value)
        Open();
    else
        Close();
}

void TComPort::SetPortName(const std::string &Value)
{
    if (Value == FPortName)
        return;
    FPortName = Value;
    // If opening the new name fails, the port stays closed, and FPortName already holds the new
    // name.
    if (FConnected) {
        Close();
        Open();
    }
}

template <typename T>
void TComPort::SetLineField(T &Field, T Value)
{
    if (Field == Value)
        return;
    Field = Value;
    // Any changed field sends the whole line record again, even a custom rate while FBaudRate is
    // not brCustom.
    ApplyLineSettings();
}

void TComPort::SetBaudRate(TBaudRate Value)
{
    SetLineField(FBaudRate, Value);
}
void TComPort::SetCustomBaudRate(int32_t Value)
{
    SetLineField(FCustomBaudRate, Value);
}
void TComPort::SetDataBits(TDataBits Value)
{
    SetLineField(FDataBits, Value);
}
void TComPort::SetStopBits(TStopBits Value)
{
    SetLineField(FStopBits, Value);
}
void TComPort::SetDiscardNull(bool Value)
{
    SetLineField(FDiscardNull, Value);
}
void TComPort::SetEventChar(uint8_t Value)
{
    SetLineField(FEventChar, Value);
}
