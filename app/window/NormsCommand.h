#pragma once

// The quality norms the window holds in force: read from their file beside
// the settings file at start-up, and the Norms command, whose dialog's
// norms hold at once and go into that file. A file that cannot be read or
// written is said in a box; the norms in force stay.

#include <QString>

#include <functional>

class IFormDialogs;
class QWidget;
class TNormMarks;

class TNormsCommand {
public:
    // Window is the boxes' parent; IniFileName gives the settings file,
    // beside which the norms' file lies.
    TNormsCommand(TNormMarks &Marks, IFormDialogs &Dialogs, QWidget *Window, std::function<QString()> IniFileName);

    // Reads the norms' file into the marks; a file with problems is said.
    void ReadFile();
    // The dialog; the norms it gives hold at once and are written.
    void Execute();
    // The norms' file, once ReadFile has named it.
    const QString &FileName() const { return FFileName; }

private:
    TNormMarks &FMarks;
    IFormDialogs &FDialogs;
    QWidget *FWindow;
    std::function<QString()> FIniFileName;
    QString FFileName;
};
