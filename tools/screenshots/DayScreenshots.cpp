// day_screenshots: renders, in the operator's language, what Qt draws for
// the program: the open-file dialog, the unsaved-changes question and the
// main window with a long journal and the statistics of a selection in its
// status bar, as <folder>/day-file-dialog.png, day-question.png and
// day-status-bar.png. Not a test: the pictures are for a visual check.
// Usage: LANG=ru_RU.UTF-8 xvfb-run day_screenshots [folder]   (default /tmp)

#include "app/texts/ProgramTexts.h"
#include "app/texts/QtTranslations.h"
#include "app/window/MainWindow.h"
#include "app/window/NivaraApplication.h"
#include "app/window/SelectionStatusLabel.h"
#include "journal/JournalGrid.h"
#include "tools/screenshots/Screenshots.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    TNivaraApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Nivara"));
    const TQtTranslations translations(QLocale{});
    std::printf("locale %s, Qt's translation %s\n", qPrintable(QLocale().name()),
                translations.Loaded() ? "loaded" : "missing");
    const QDir out = ScreenshotFolder(argc, argv, QStringLiteral("/tmp"));

    QTemporaryDir folder;
    TMainWindow form(ScreenshotWindowSetup(folder, "COM1"));
    form.show();
    for (int i = 1; i <= 124; ++i)
        form.Journal().EnterResult({QStringLiteral("15.03.2023"),
                                    QStringLiteral("08:%1:00").arg(i % 60, 2, 10, QChar(u'0')), QStringLiteral("1"),
                                    QStringLiteral("20,%1").arg(i % 10), QStringLiteral("3,%1").arg(30 + i % 40),
                                    QStringLiteral("8,51"), QStringLiteral("1028,40")});
    const JournalModel &model = form.Journal().Model();
    form.JournalGrid->scrollToBottom();
    form.JournalGrid->selectionModel()->select(QItemSelection(model.index(115, 6), model.index(124, 6)),
                                               QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    bool ok = SavePicture(form.grab(), out.filePath(QStringLiteral("day-status-bar.png")));
    std::printf("status bar: %s\n", qPrintable(form.SelectionStatus->text()));

    ok = SaveModal([&] { form.actOpenFile->trigger(); }, out.filePath(QStringLiteral("day-file-dialog.png"))) && ok;
    ok = SaveModal(
             [&] { form.Dialogs().AskSaveOnClose(&form, ProgramTexts::sSaveQuestion(), ProgramTexts::sDataChanged()); },
             out.filePath(QStringLiteral("day-question.png"))) &&
         ok;
    form.Journal().SetJournalModified(false);
    form.close();
    return ok ? 0 : 1;
}
