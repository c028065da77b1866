#pragma once

// What the operator is told about settings that cannot be written: a
// settings file Nivara.Ini that may only be read keeps none of them; and the
// file is Windows-1251 text, so a journal's name with characters that code
// page lacks cannot be remembered in it, and the next start would not open
// that journal.

#include "app/settings/ProfileFile.h"
#include "app/window/FormDialogs.h"

#include <QString>

class QWidget;

// Why the settings file cannot hold the value, in Russian; empty when it can.
QString SettingsValueFaultText(const QString &Value);

// The message for a write of the settings file that failed, in Russian.
QString SettingsWriteErrorText(const EIniFileException &Error);

// At start-up, for a settings file that may only be read: says once that
// what this run changes of its settings will not be kept.
void TellSettingsReadOnly(IFormDialogs &Dialogs, QWidget *Parent, const QString &IniFileName);

// Once the journal has a new name (Save As, Open): says so when the settings
// file cannot remember it, before the operator relies on the next start.
void TellIfJournalNameNotRemembered(IFormDialogs &Dialogs, QWidget *Parent, const QString &IniFileName,
                                    const QString &JournalFileName);
