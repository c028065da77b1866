/*
 * Builds and runs the program's main window: actions, toolbar, menus, the journal grid with its
 * status widgets, and the units that serve them. CreateComponents makes all of these before
 * FormCreate reads the settings, loads the remembered journal and recovers the result log. Journal
 * commands go to TJournalSession and polling goes to TPollingController; each command runs inside
 * RunReportingErrors, so an exception is shown instead of leaving the Qt slot. FClosing is shared
 * with the controller through its Closing callback. Destruction takes the controller and the
 * poller down before the widgets that read them.
 */
#include "app/window/MainWindow.h"

#include "app/link/LinkStatusBar.h"
#include "app/settings/SettingsLocation.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/AboutForm.h"
#include "app/window/AppError.h"
#include "app/window/CentralLinkSetup.h"
#include "app/window/CommandTexts.h"
#include "app/window/GridLabelCompletion.h"
#include "app/window/Icons.h"
#include "app/window/LogWarning.h"
#include "app/window/NormMarks.h"
#include "app/window/NormsCommand.h"
#include "app/window/NumberEdit.h"
#include "app/window/PollingController.h"
#include "app/window/PortChoice.h"
#include "app/window/SelectionStatusLabel.h"
#include "app/window/SummaryCommand.h"
#include "app/window/WindowSettings.h"
#include "app/window/WindowToolBar.h"
#include "journal/GridFollow.h"
#include "journal/JournalGrid.h"
#include "journal/JournalView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace {

constexpr int kClientWidth = 756;
constexpr int kClientHeight = 527;

} // namespace

// The setup's dialogs are used when given, otherwise the Qt ones. The session's callbacks capture
// this and read JournalGrid and FIniFileName only when called, so they hold even though the grid
// is made later in CreateComponents and the settings name may be filled in later by FormCreate.
TMainWindow::TMainWindow(TMainWindowSetup Setup, QWidget *Parent)
    : QMainWindow(Parent)
    , FDialogs(Setup.Dialogs ? std::move(Setup.Dialogs) : CreateQtFormDialogs())
    , FSession(
          *FDialogs, this, [this] { JournalGrid->CommitEditor(); }, [this] { return FIniFileName; })
    , FJournal(FSession.Document())
    , FPrintCommands(*FDialogs, std::move(Setup.PrintPreview),
                     [this] {
                         // The cell being edited is committed first, so a label still being typed
                         // appears in the printout. RowCount() - 1 is the same last row that
                         // actPrintExecute uses: with the captions, the entry row and 3 results,
                         // RowCount() is 5 and LastRow is 4.
                         JournalGrid->CommitEditor();
                         return FJournal.Printout(FJournal.Model().RowCount() - 1, JournalGrid->font());
                     })
    , FSerialPortNames(std::move(Setup.SerialPortNames))
    , FSerialRoots(std::move(Setup.SerialRoots))
    , FIniFileName(std::move(Setup.IniFileName))
    , FLocation(std::move(Setup.Location))
    , FLogFileName(std::move(Setup.LogFileName))
{
    CreateComponents();
    // Application-wide errors are shown in a dialog owned by this window for as long as it lives.
    // When the application has no display name, a fixed caption is used. The sink replaced here is
    // kept so that the destructor can restore it.
    FPreviousErrorSink = SetApplicationErrorSink([this](const QString &Text) {
        const QString caption = QGuiApplication::applicationDisplayName();
        FDialogs->ShowError(this, Text, caption.isEmpty() ? QStringLiteral("Nivara") : caption);
    });
    // FormCreate needs FSettings, FPortChoice, FNorms and FLabelCompletion, so it runs only after
    // CreateComponents has made them.
    FormCreate();
}

TMainWindow::~TMainWindow()
{
    // The poller goes first, while everything its handlers touch still
    // exists; its end notification finds no handlers left to call.
    FPolling.reset();
    // The link bar's source calls FPolling->LinkInput(), and FPolling was reset above, so the
    // source is cleared before the bar can read it again.
    LinkStatus->SetSource(nullptr); // it reads the poller
    FPoller.reset();
    Poller = nullptr;
    // Errors raised after the window is gone then no longer reach its dialogs.
    SetApplicationErrorSink(FPreviousErrorSink);
}

void TMainWindow::CreateComponents()
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(JournalFont());
    setWindowIcon(ApplicationIcon());

    // The poller comes before the actions and the wiring, because WirePoller and WireUnits take
    // *Poller.
    FPoller = std::make_unique<TPoller>();
    Poller = FPoller.get();
    Poller->setObjectName(QStringLiteral("Poller"));

    CreateActions();
    CreateToolBar();
    CreateMenus();

    JournalGrid = new TJournalGrid(this);
    JournalGrid->setObjectName(QStringLiteral("JournalGrid"));
    AttachJournalGrid(*JournalGrid, FJournal);
    FollowAppendedRows(*JournalGrid);
    setCentralWidget(JournalGrid);
    NormMarks = new TNormMarks(*JournalGrid, FJournal, this, numedit::RegionalDecimalSeparator());
    statusBar()->addPermanentWidget(NormMarks->StatusLabel());
    SelectionStatus = new TSelectionStatusLabel(JournalGrid, this);
    statusBar()->addPermanentWidget(SelectionStatus);
    LogWarning = new TLogWarning(this);
    addToolBar(Qt::BottomToolBarArea, LogWarning);
    // The journal's title replaces the placeholder caption set above.
    connect(&FJournal, &JournalDocument::TitleChanged, this, &QWidget::setWindowTitle);

    // The grid is first in the tab order and holds the focus at start.
    setTabOrder(JournalGrid, DeviceNumberEdit);
    // The order matters: the link bar's source reads FPolling, so WirePoller comes first, and
    // TPortChoice in WireUnits takes *LinkStatus.
    WirePoller();
    WireLinkStatus();
    WireUnits();
    // The menu bar's preferred height is added so that the area below it is 756 by 527; with a
    // 22-pixel menu bar the window is 549 high.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    JournalGrid->setFocus();
}

void TMainWindow::CreateActions()
{
    FActions = new QObject(this);
    FActions->setObjectName(QStringLiteral("Actions"));
    // Each action gets a placeholder caption until SetCaptions sets the real texts; an Image of -1
    // is passed for actions that have no toolbar picture.
    auto make = [this](QAction *&Action, const char *Name, const char *DesignCaption, int Image) {
        Action = new QAction(QString::fromLatin1(DesignCaption), FActions);
        Action->setObjectName(QString::fromLatin1(Name));
        SetToolbarImage(Action, Image);
    };
    make(actNew, "actNew", "New", kImageNew);
    make(actOpenFile, "actOpenFile", "Open", kImageOpen);
    make(actSave, "actSave", "Save", kImageSave);
    make(actSaveAs, "actSaveAs", "Save As", kImageSave);
    make(actPrint, "actPrint", "Print", kImagePrint);
    make(actSavePdf, "actSavePdf", "Save As PDF", -1);
    make(actPrintPreview, "actPrintPreview", "Print Preview", -1);
    make(actSummary, "actSummary", "Summary", -1);
    make(actPolling, "actPolling", "Polling", kImageStart);

    BindCommand(actNew, &TMainWindow::actNewExecute);
    BindCommand(actOpenFile, &TMainWindow::actOpenFileExecute);
    BindCommand(actSave, &TMainWindow::actSaveExecute);
    BindCommand(actSaveAs, &TMainWindow::actSaveAsExecute);
    BindCommand(actPrint, &TMainWindow::actPrintExecute);
    BindCommand(actSavePdf, &TMainWindow::actSavePdfExecute);
    BindCommand(actPrintPreview, &TMainWindow::actPrintPreviewExecute);
    BindCommand(actSummary, &TMainWindow::actSummaryExecute);
    BindCommand(actPolling, &TMainWindow::actPollingExecute);
    AssignCommandKeys(Commands());
}

void TMainWindow::CreateToolBar()
{
    const TWindowToolBar built = BuildWindowToolBar(*this, {actNew, actOpenFile, actSave, actPrint}, actPolling);
    ToolBar = built.ToolBar;
    DeviceNumberEdit = built.DeviceNumberEdit;
    PollingButton = built.PollingButton;
    PortMenu = built.PortMenu;
}

void TMainWindow::CreateMenus()
{
    FileMenu = menuBar()->addMenu(QStringLiteral("File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileMenu->addActions({actNew, actOpenFile, actSave, actSaveAs, actSavePdf, actPrintPreview, actPrint});
    FileMenu->addSeparator();
    FileMenu->addAction(actSummary);

    ServiceMenu = menuBar()->addMenu(QStringLiteral("Service"));
    ServiceMenu->setObjectName(QStringLiteral("ServiceMenu"));
    actNorms = new QAction(QStringLiteral("Norms"), FActions);
    actNorms->setObjectName(QStringLiteral("actNorms"));
    ServiceMenu->addAction(actNorms);
    BindCommand(actNorms, &TMainWindow::actNormsExecute);

    actAbout = new QAction(QStringLiteral("About"), this);
    actAbout->setObjectName(QStringLiteral("actAbout"));
    menuBar()->addAction(actAbout);
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    BindCommand(actAbout, &TMainWindow::actAboutExecute);
    ReachMenuBarByKeys(menuBar());
}

void TMainWindow::WirePoller()
{
    TPollingController::TWindow window;
    window.TypedDeviceNumber = [this] { return DeviceNumberEdit->Value(); };
    window.CommitTypedDeviceNumber = [this] { CommitTypedDeviceNumber(); };
    window.ShowPolling = [this](bool Polling) {
        DeviceNumberEdit->setEnabled(!Polling);
        SetToolbarImage(actPolling, Polling ? kImageStop : kImageStart);
        actPolling->setToolTip(PollingHint(Polling));
    };
    window.EnableCommands = [this](bool Enabled) {
        for (QAction *action : Commands().All())
            action->setEnabled(Enabled);
    };
    window.ShowError = [this](const QString &Text) { ShowError(Text); };
    window.Closing = [this] { return FClosing; };
    FPolling = std::make_unique<TPollingController>(*Poller, FSession, PollState, std::move(window));
}

void TMainWindow::WireLinkStatus()
{
    LinkStatus = new TLinkStatusBar(this);
    statusBar()->addWidget(LinkStatus, 1);
    LinkStatus->SetSource([this] {
        TLinkInput in = FPolling->LinkInput();
        // For example, a RowCount() of 7 gives 5 results.
        in.ResultCount = FJournal.Model().RowCount() - 2; // less the captions and the entry row
        return in;
    });
}

void TMainWindow::WireUnits()
{
    // The lambda reads FIniFileName when it is called, so the name that FormCreate may set later
    // still reaches the norms and the label completion.
    const auto iniFileName = [this] { return FIniFileName; };
    FSettings = std::make_unique<TWindowSettings>(*this, *Poller, FJournal, *DeviceNumberEdit, *FDialogs);
    // The port names and roots are moved out of the members here, so those members are empty
    // afterwards.
    FPortChoice = new TPortChoice(*PortMenu, *Poller, *LinkStatus, *FDialogs, this, std::move(FSerialPortNames),
                                  std::move(FSerialRoots));
    // The port menu is rebuilt each time it is about to open, so it lists the ports as they are
    // then.
    connect(PortMenu, &QMenu::aboutToShow, FPortChoice, &TPortChoice::Rebuild);
    FNorms = std::make_unique<TNormsCommand>(*NormMarks, *FDialogs, this, iniFileName);
    FSummary = std::make_unique<TSummaryCommand>(*JournalGrid, FJournal, *NormMarks, *FDialogs, this);
    FLabelCompletion = new TGridLabelCompletion(*JournalGrid, FJournal, *FDialogs, iniFileName, this);
}

void TMainWindow::BindCommand(QAction *Action, void (TMainWindow::*Handler)())
{
    // Every bound command runs inside RunReportingErrors, so a thrown error is reported instead of
    // escaping the Qt slot.
    connect(Action, &QAction::triggered, this, [this, Handler] { RunReportingErrors([&] { (this->*Handler)(); }); });
}

const QString &TMainWindow::NormsFileName() const
{
    return FNorms->FileName();
}

// ---- Start-up ---------------------------------------------------------------

void TMainWindow::FormCreate()
{
    // A failing step is shown, and the steps after it are skipped; the
    // window is shown all the same.
    RunReportingErrors([this] {
        // The default name is set first, so the journal has a name even when a later step in this
        // block fails.
        FJournal.SetJournalFileName(ProgramTexts::sJournalTexts().DefaultJournalFileName());
        // The result log goes beside the settings file.
        if (FIniFileName.isEmpty())
            FIniFileName = EnterSettingsLocation(FLocation ? *FLocation : PrepareSettingsLocation());
        // showEvent reads this flag to decide whether to centre the window.
        FPlacementRestored = FSettings->Read(FIniFileName);

        FPortChoice->Rebuild();

        SetCaptions();
        FSession.LoadRemembered();
    });
    // This call is not wrapped, so an error it throws leaves FormCreate and skips the norms and
    // suppliers steps below.
    RecoverOrStartJournalLog();
    // The norms file is read in its own wrapper, so a failure there does not stop the suppliers'
    // file from being read.
    RunReportingErrors([this] { FNorms->ReadFile(); });
    // Beside the settings too; read now, so that a file that offers nothing
    // is said at the start, and the first label is quick.
    FLabelCompletion->ReadSuppliers();
}

void TMainWindow::RecoverOrStartJournalLog()
{
    // The log lives beside the settings file, whatever became of reading it.
    if (FLogFileName.isEmpty())
        FLogFileName = ResultLogFileName(FIniFileName);
    // The log's secured state and cause drive the warning bar, which shows the log's file name.
    const std::optional<TPollSnapshot> poll =
        FSession.RecoverOrStartLog(FLogFileName, [this](bool Secured, const QString &Cause) {
            LogWarning->SetSecured(Secured, FLogFileName, Cause);
        });
    // The poller goes on where it was.
    if (poll)
        FPolling->GoOnFrom(*poll);
    StartCentralLink(this, statusBar(), ServiceMenu, FIniFileName, FSession.Outbox(), FSession.OutboxOpening());
}

void TMainWindow::SetCaptions()
{
    SetCommandTexts(Commands(), *menuBar(), *FileMenu, *ServiceMenu);
    // The polling hint follows whether the poller is running at this moment.
    actPolling->setToolTip(PollingHint(Poller->Active()));
    DeviceNumberEdit->setToolTip(ProgramTexts::sDeviceNumberHint());
}

TCommandActions TMainWindow::Commands() const
{
    // This list of eleven actions is what gets command texts and keys, and what EnableCommands
    // switches on or off.
    return {actNew,     actOpenFile,     actSave,    actSaveAs, actPrint, actPolling,
            actSavePdf, actPrintPreview, actSummary, actNorms,  actAbout};
}

void TMainWindow::ShowJournalTitle(const QString &FileName)
{
    FJournal.ShowJournalTitle(FileName);
}

void TMainWindow::FormResize()
{
    JournalGrid->FitColumns();
}

void TMainWindow::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TMainWindow::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Centring happens only on the first show; a placement restored from the settings is left
    // where it is.
    if (FShownOnce)
        return;
    FShownOnce = true;
    if (FPlacementRestored) {
        FormResize();
        return;
    }
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    FormResize();
}

// ---- Closing ----------------------------------------------------------------

void TMainWindow::closeEvent(QCloseEvent *Event)
{
    bool closed = false;
    // A second close request while the first one waits for the poller is refused.
    if (!FClosing)
        RunReportingErrors([this, &closed] {
            // StopPollingAndWriteSettings sets FClosing, so any close request arriving while it
            // waits for the poller is refused. The flag is then cleared, so that after a later
            // cancel the window works as before.
            closed = FSession.Close([this] {
                StopPollingAndWriteSettings();
                FClosing = false;
            });
        });
    // The close is accepted only when the session agrees. A thrown error leaves closed false, and
    // the window stays open.
    Event->setAccepted(closed);
}

void TMainWindow::FormEndSession()
{
    // Nothing is asked and the journal is not written into its file: its
    // unsaved rows stay where the program keeps them for the next start.
    JournalGrid->CommitEditor();
    // FClosing stays set after this point, because nothing follows an end of session.
    StopPollingAndWriteSettings();
    FSession.EndSession();
}

void TMainWindow::StopPollingAndWriteSettings()
{
    // The poller is stopped before the device number is committed, so the settings write the
    // number as typed. The wait for the poller's last pass comes only after the settings are
    // written.
    Poller->Stop();
    CommitTypedDeviceNumber();
    // Stays set for an end of session, so that polling cannot start again.
    FClosing = true;
    // Settings that cannot be written are reported, but do not keep the
    // operator from ending the program.
    RunReportingErrors([this] { FSettings->Write(FIniFileName, FSession.RememberedFileName()); });
    WaitWhilePollerActive();
}

void TMainWindow::WaitWhilePollerActive()
{
    FPolling->WaitWhileActive();
}

void TMainWindow::CommitTypedDeviceNumber()
{
    // Moving the focus to the grid ends editing in the number field when the window is active.
    JournalGrid->setFocus(Qt::OtherFocusReason);
    // In a window that is not active the field gets no focus-out event.
    DeviceNumberEdit->CommitEditing();
}

// ---- Polling control and result entry ---------------------------------------

void TMainWindow::actPollingExecute()
{
    FPolling->Toggle();
}

void TMainWindow::PollerStopping(QObject *, bool)
{
    // The poller's notifications reach the controller without their sender or flag.
    FPolling->Stopping();
}

void TMainWindow::PollerPutResult(QObject *)
{
    FPolling->PutResult();
}

void TMainWindow::ShowError(const QString &Text)
{
    FDialogs->ShowError(this, Text, ProgramTexts::sErrorCaption());
}

void TMainWindow::PortMenuItemClick(QAction *Sender)
{
    FPortChoice->Pick(Sender);
}

// ---- Journal commands -------------------------------------------------------

void TMainWindow::actNewExecute()
{
    FSession.New();
}

void TMainWindow::actOpenFileExecute()
{
    FSession.Open();
}

void TMainWindow::actSaveExecute()
{
    FSession.Save();
}

void TMainWindow::actSaveAsExecute()
{
    FSession.SaveAs();
}

void TMainWindow::actPrintExecute()
{
    // Printing runs through the same last row as the print commands; see the worked example at the
    // constructor.
    PrintJournal(FJournal.Model().RowCount() - 1);
}

void TMainWindow::PrintJournal(int LastRow)
{
    // A label still in the grid's editor is committed so that it is printed.
    JournalGrid->CommitEditor();
    FJournal.PrintJournal(LastRow, JournalGrid->font());
}

void TMainWindow::actSavePdfExecute()
{
    // The PDF command is given the journal's current file name.
    FPrintCommands.SaveAsPdf(this, FJournal.JournalFileName());
}

void TMainWindow::actPrintPreviewExecute()
{
    FPrintCommands.Preview(this);
}

void TMainWindow::actSummaryExecute()
{
    FSummary->Execute();
}

void TMainWindow::actAboutExecute()
{
    ShowAboutForm(this);
}

void TMainWindow::actNormsExecute()
{
    FNorms->Execute();
}
