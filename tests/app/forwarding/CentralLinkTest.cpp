// The link in the window: what start-up found of the outbox reaches the
// operator only where the station has the link's settings file.

#include "app/forwarding/CentralLink.h"
#include "app/texts/ProgramTexts.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CentralLink, TellsOfAReplacedOrUnusableOutboxOnlyWhereTheLinkIsSetUp)
{
    TOutboxOpening replaced;
    replaced.State = TOutboxOpening::TState::Replaced;
    replaced.Message = QStringLiteral("Архив результатов повреждён; он сохранён как …");
    TOutboxOpening unavailable;
    unavailable.State = TOutboxOpening::TState::Unavailable;
    unavailable.Message = QStringLiteral("Архив результатов не открывается …");
    TOutboxOpening opened;
    opened.State = TOutboxOpening::TState::Opened;
    const struct {
        const char *Name;
        bool SettingsFile;
        TOutboxOpening Opening;
        bool Told;
    } cases[] = {
        {"replaced, link set up", true, replaced, true},
        {"unusable, link set up", true, unavailable, true},
        {"opened as it was", true, opened, false},
        {"replaced, no link", false, replaced, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("NivaraCentral.ini"));
        if (c.SettingsFile) {
            // The file without a database: the link shows, its worker stays off.
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Central]\r\nStation=Ферма\r\n");
        }
        QMainWindow window;
        TCentralLink link(&window, window.statusBar(), settings, dir.filePath(QStringLiteral("NivaraOutbox.sqlite")));
        link.Start();
        link.ReportOutboxOpening(c.Opening);
        const auto *box = window.findChild<QMessageBox *>(QStringLiteral("OutboxOpeningReport"));
        ASSERT_EQ(box != nullptr, c.Told);
        if (box) {
            EXPECT_TRUE(box->isVisible()); // open, not waiting in a loop of its own
            EXPECT_EQ(box->text(), c.Opening.Message);
            EXPECT_EQ(box->windowTitle(), ProgramTexts::sOutboxCaption());
        }
    }
}
