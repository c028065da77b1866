#pragma once

// TMainWindow, the program's main window: it builds the widgets (the journal grid
// JournalGrid, the device number field DeviceNumberEdit, the port menu PortMenu, the
// actions and menus) and wires them to the journal session (TJournalSession:
// the journal, its result log and the journal commands), to the polling
// controller (TPollingController: the poller Poller as the window drives
// it) and to the units of its other capabilities: the settings it keeps
// (TWindowSettings), the port chosen (TPortChoice), the quality norms
// (TNormsCommand), the summary (TSummaryCommand) and the label cell's
// completion (TGridLabelCompletion). It reads the settings file at start-up
// and writes it back at closing.

#include "analyzer/Poller.h"
#include "app/settings/SettingsLocation.h"
#include "app/window/CommandKeys.h"
#include "app/window/FormDialogs.h"
#include "app/window/Icons.h"
#include "app/window/JournalSession.h"
#include "app/window/PrintCommands.h"
#include "journal/JournalDocument.h"
#include "serial/SerialPortList.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TGridLabelCompletion;
class TJournalGrid;
class TJournalLog;
class TLinkStatusBar;
class TLogWarning;
class TNormMarks;
class TNormsCommand;
class TNumberEdit;
class TPollingController;
class TPortChoice;
class TSelectionStatusLabel;
class TSummaryCommand;
class TWindowSettings;

struct TMainWindowSetup {
    // Message boxes and file dialogs; null: the real ones.
    std::unique_ptr<IFormDialogs> Dialogs;
    // The settings file; empty: "Nivara.Ini" in Location.
    QString IniFileName;
    // Where the settings live, as the program's start chose them; none:
    // where PrepareSettingsLocation puts them (beside the executable
    // whenever that works).
    std::optional<TSettingsLocation> Location;
    // The serial ports for the port menu, comma-separated; null: the ports
    // present on this machine.
    std::function<std::string()> SerialPortNames;
    // Where the ports are described (and listed, without SerialPortNames).
    TSerialRoots SerialRoots;
    // The result log; empty: "Nivara.log" beside the settings file.
    QString LogFileName;
    // The print preview; null: QPrintPreviewDialog.
    std::unique_ptr<IPrintPreview> PrintPreview;
};

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window's components, then runs FormCreate.
    explicit TMainWindow(TMainWindowSetup Setup = {}, QWidget *Parent = nullptr);
    ~TMainWindow() override;

    // Components, with the names they have in the window's design.
    QToolBar *ToolBar = nullptr;
    TNumberEdit *DeviceNumberEdit = nullptr;
    QToolButton *PollingButton = nullptr;
    QMenu *PortMenu = nullptr;
    TJournalGrid *JournalGrid = nullptr;
    QAction *actNew = nullptr;
    QAction *actOpenFile = nullptr;
    QAction *actSave = nullptr;
    QAction *actSaveAs = nullptr;
    QAction *actPrint = nullptr;
    QAction *actSavePdf = nullptr;
    QAction *actPrintPreview = nullptr;
    QAction *actSummary = nullptr;
    QAction *actPolling = nullptr;
    QMenu *FileMenu = nullptr;
    QMenu *ServiceMenu = nullptr;
    QAction *actNorms = nullptr; // the quality norms dialog, in ServiceMenu
    QAction *actAbout = nullptr;
    TPoller *Poller = nullptr;
    TLogWarning *LogWarning = nullptr;
    TLinkStatusBar *LinkStatus = nullptr; // in the status bar
    TSelectionStatusLabel *SelectionStatus = nullptr;
    TNormMarks *NormMarks = nullptr; // quality norms in the grid, the status bar and printouts

    // The window's copy of the poller's record; outlives every polling run.
    TMeasResult PollState{};

    JournalDocument &Journal() { return FJournal; }
    bool JournalModified() const { return FJournal.JournalModified(); }
    QString JournalFileName() const { return FJournal.JournalFileName(); }
    const QString &IniFileName() const { return FIniFileName; }
    // The quality norms file beside the settings file.
    const QString &NormsFileName() const;
    IFormDialogs &Dialogs() { return *FDialogs; }
    TJournalLog &JournalLog() { return FSession.Log(); }
    // The index into the toolbar images that an action shows.
    static int ImageIndex(const QAction *Action) { return ToolbarImageIndex(Action); }

    // The end of the program on a termination signal or the desktop's
    // logout: the poller finishes its exchange and stops, the settings are
    // written as at closing, and nothing is asked or saved.
    void FormEndSession();
    void ShowJournalTitle(const QString &FileName);

    // The poller's hand-offs as they reach the window (see TPollingController).
    void PollerStopping(QObject *Sender, bool Error);
    void PollerPutResult(QObject *Sender);
    void ShowError(const QString &Text);

    // A port chosen in the port menu.
    void PortMenuItemClick(QAction *Sender);
    // Prints journal rows 1..LastRow. Errors propagate to the caller.
    void PrintJournal(int LastRow);

protected:
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    // Start-up and closing.
    void FormCreate();
    void FormResize();
    void SetCaptions();
    // The commands, as the actions trigger them.
    void actPollingExecute();
    void actNewExecute();
    void actOpenFileExecute();
    void actSaveExecute();
    void actSaveAsExecute();
    void actPrintExecute();
    void actSavePdfExecute();
    void actPrintPreviewExecute();
    void actSummaryExecute();
    void actAboutExecute();
    void actNormsExecute();

    QObject *FActions = nullptr;

    void CreateComponents();
    void CreateActions();
    void CreateToolBar();
    void CreateMenus();
    void WirePoller();
    void WireLinkStatus();
    // The units of the window's capabilities, once the widgets are built.
    void WireUnits();
    TCommandActions Commands() const;
    void BindCommand(QAction *Action, void (TMainWindow::*Handler)());
    void CommitTypedDeviceNumber();
    void StopPollingAndWriteSettings();
    void WaitWhilePollerActive();
    void RecoverOrStartJournalLog();

    std::unique_ptr<IFormDialogs> FDialogs;
    TJournalSession FSession;                      // after FDialogs, which it asks
    JournalDocument &FJournal;                     // the session's
    TPrintCommands FPrintCommands;                 // after FDialogs, which it asks
    std::function<std::string()> FSerialPortNames; // until the port choice takes it
    TSerialRoots FSerialRoots;                     // until the port choice takes it
    QString FIniFileName;
    std::optional<TSettingsLocation> FLocation; // until FormCreate uses it
    QString FLogFileName;
    std::unique_ptr<TPoller> FPoller;
    std::unique_ptr<TPollingController> FPolling; // the window's side of FPoller
    std::unique_ptr<TWindowSettings> FSettings;
    TPortChoice *FPortChoice = nullptr; // a child
    std::unique_ptr<TNormsCommand> FNorms;
    std::unique_ptr<TSummaryCommand> FSummary;
    TGridLabelCompletion *FLabelCompletion = nullptr; // the label cell's list, a child
    std::function<void(const QString &)> FPreviousErrorSink;
    bool FClosing = false;
    bool FShownOnce = false;
    bool FPlacementRestored = false; // the remembered size and position, not the centre
};
