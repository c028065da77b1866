/*
 * Creates the central link owned by the window and adds its settings action to the Service menu.
 * It then wakes the link on every record the outbox adds, starts it, and reports how the outbox
 * opened.
 */
#include "app/window/CentralLinkSetup.h"

#include "app/forwarding/CentralLink.h"
#include "app/forwarding/JournalOutbox.h"

#include <QMenu>

void StartCentralLink(QWidget *Window, QStatusBar *Bar, QMenu *ServiceMenu, const QString &IniFileName,
                      TJournalOutbox *Outbox, const TOutboxOpening &Opening)
{
    if (!Outbox)
        return;
    // The link reads the central settings file derived from the ini name and works on the outbox's
    // own file.
    auto *link = new TCentralLink(Window, Bar, CentralSettingsFileName(IniFileName), Outbox->Outbox().FileName());
    ServiceMenu->addAction(link->SettingsAction());
    QObject::connect(Outbox, &TJournalOutbox::RecordAdded, link, &TCentralLink::Wake);
    link->Start();
    link->ReportOutboxOpening(Opening);
}
