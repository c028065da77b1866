// The Windows build has no client for the central database yet (libpq and
// OpenSSL cross-built for it come later): the station works without the link,
// as one with no NivaraCentral.ini does, and its outbox keeps every result.

#include "app/window/CentralLinkSetup.h"

void StartCentralLink(QWidget *, QStatusBar *, QMenu *, const QString &, TJournalOutbox *, const TOutboxOpening &) {}
