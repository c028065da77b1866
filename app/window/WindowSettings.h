#pragma once

// What the window keeps between runs: in the settings file's "Config"
// section the poller's port, the journal and the device number, and beside
// it the window's placement. Read at start-up, written at closing; a
// settings file that may only be read is said once and never written over.

#include <QString>

class IFormDialogs;
class JournalDocument;
class QMainWindow;
class TNumberEdit;
class TPoller;

class TWindowSettings {
public:
    // Window is also the boxes' parent.
    TWindowSettings(QMainWindow &Window, TPoller &Poller, JournalDocument &Journal, TNumberEdit &DeviceNumberEdit,
                    IFormDialogs &Dialogs);

    // Reads IniFileName, when there is one, into the window's parts; a
    // file that cannot be read is said, and the parts keep what they hold
    // for keys it does not give. True when the remembered placement was
    // applied (the window is then not centred).
    bool Read(const QString &IniFileName);
    // Writes the window's parts and JournalFileName, the journal the next
    // start opens. Every key is tried; the first failure is thrown after.
    void Write(const QString &IniFileName, const QString &JournalFileName);

private:
    QMainWindow &FWindow;
    TPoller &FPoller;
    JournalDocument &FJournal;
    TNumberEdit &FDeviceNumberEdit;
    IFormDialogs &FDialogs;
    bool FReadOnly = false; // the file may only be read: it is not written at closing
};
