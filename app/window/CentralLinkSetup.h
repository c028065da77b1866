#pragma once

// The station's link to the central database in the window: its field in
// the status bar, its item in the Service menu, woken whenever the journal's
// outbox takes a record, and stopped (a second at most) when the window
// goes.

#include <QString>

class QMenu;
class QStatusBar;
class QWidget;
class TJournalOutbox;
struct TOutboxOpening;

// Starts the link for the settings file IniFileName (NivaraCentral.ini goes
// beside it); Window owns it. No outbox: no link. Opening is what start-up
// found of the outbox, told to the operator where it went wrong.
void StartCentralLink(QWidget *Window, QStatusBar *Bar, QMenu *ServiceMenu, const QString &IniFileName,
                      TJournalOutbox *Outbox, const TOutboxOpening &Opening);
