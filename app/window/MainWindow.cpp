#include "app/window/MainWindow.h"

#include "app/link/LinkStatusBar.h"
#include "app/results/LabelCandidates.h"
#include "app/results/QualityNormsFile.h"
#include "app/results/ResultEntry.h"
#include "app/settings/IniFile.h"
#include "app/settings/SettingsLocation.h"
#include "app/texts/ProgramTexts.h"
#include "app/window/AboutForm.h"
#include "app/window/AppError.h"
#include "app/window/CommandKeys.h"
#include "app/window/Icons.h"
#include "app/window/LabelCompletion.h"
#include "app/window/LogWarning.h"
#include "app/window/NormMarks.h"
#include "app/window/NumberEdit.h"
#include "app/window/PollingController.h"
#include "app/window/SelectionStatusLabel.h"
#include "app/window/SettingsMessages.h"
#include "app/window/SummaryDialog.h"
#include "app/window/WindowPlacement.h"
#include "journal/GridFollow.h"
#include "journal/JournalGrid.h"
#include "journal/JournalView.h"
#include "serial/PortMenu.h"
#include "serial/SerialPortList.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace {

// The journal's labels, first row first, for the label cell's list.
QStringList JournalLabels(const JournalModel &Model)
{
    QStringList labels;
    for (int row = 1; row < Model.RowCount(); ++row)
        labels << Model.Cell(JournalModel::LabelColumn, row);
    return labels;
}

const char *const kImageIndexProperty = "ImageIndex";
const QString kConfig = QStringLiteral("Config");
const QString kKeyCom = QStringLiteral("COM");
const QString kKeyFileName = QStringLiteral("FileName");
const QString kKeyDeviceNumber = QStringLiteral("DeviceNumber");

constexpr int kClientWidth = 756;
constexpr int kClientHeight = 527;
constexpr int kToolBarHeight = 41;
constexpr int kButtonWidth = 33;
constexpr int kButtonHeight = 31;
constexpr int kDropDownArrowWidth = 14;

QFrame *Divider(int Width)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedSize(Width, kButtonHeight);
    return line;
}

} // namespace

TMainWindow::TMainWindow(TMainWindowSetup Setup, QWidget *Parent)
    : QMainWindow(Parent)
    , FDialogs(Setup.Dialogs ? std::move(Setup.Dialogs) : CreateQtFormDialogs())
    , FSession(
          *FDialogs, this, [this] { CommitGridEditor(); }, [this] { return FIniFileName; })
    , FJournal(FSession.Document())
    , FPrintCommands(*FDialogs, std::move(Setup.PrintPreview),
                     [this] {
                         CommitGridEditor();
                         return FJournal.Printout(FJournal.Model().RowCount() - 1, JournalGrid->font());
                     })
    , FSerialPortNames(std::move(Setup.SerialPortNames))
    , FSerialRoots(std::move(Setup.SerialRoots))
    , FIniFileName(std::move(Setup.IniFileName))
    , FLocation(std::move(Setup.Location))
    , FLogFileName(std::move(Setup.LogFileName))
{
    CreateComponents();
    FPreviousErrorSink = SetApplicationErrorSink([this](const QString &Text) {
        const QString caption = QGuiApplication::applicationDisplayName();
        FDialogs->ShowError(this, Text, caption.isEmpty() ? QStringLiteral("Nivara") : caption);
    });
    FormCreate();
}

TMainWindow::~TMainWindow()
{
    // The poller goes first, while everything its handlers touch still
    // exists; its end notification finds no handlers left to call.
    FPolling.reset();
    LinkStatus->SetSource(nullptr); // it reads the poller
    FPoller.reset();
    Poller = nullptr;
    SetApplicationErrorSink(FPreviousErrorSink);
}

void TMainWindow::CreateComponents()
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(JournalFont());
    FToolbarImages = ::ToolbarImages();
    setWindowIcon(ApplicationIcon());

    FPoller = std::make_unique<TPoller>();
    Poller = FPoller.get();
    Poller->setObjectName(QStringLiteral("Poller"));

    CreateActions();
    CreateToolBar();
    CreateMenus();

    JournalGrid = new TJournalGrid(this);
    JournalGrid->setObjectName(QStringLiteral("JournalGrid"));
    AttachJournalGrid(*JournalGrid, FJournal);
    // A suppliers' file that offers nothing for a reason the operator can
    // mend is said from the event loop: never inside an editor's opening.
    FLabelCompletion = new TLabelCompletion(
        [this] { return JournalLabels(FJournal.Model()); }, [this] { return SupplierListFileName(FIniFileName); },
        [this](const QString &Problem) {
            QTimer::singleShot(0, this, [this, Problem] {
                FDialogs->ShowError(this, Problem, ProgramTexts::sSuppliersFileCaption());
            });
        },
        this);
    JournalGrid->OnEditorCreated = [this](TJournalGrid *, int ACol, int, QLineEdit *Editor) {
        if (ACol == JournalModel::LabelColumn)
            FLabelCompletion->Attach(Editor);
    };
    FollowAppendedRows(*JournalGrid);
    setCentralWidget(JournalGrid);
    NormMarks = new TNormMarks(*JournalGrid, FJournal, this, numedit::RegionalDecimalSeparator());
    statusBar()->addPermanentWidget(NormMarks->StatusLabel());
    SelectionStatus = new TSelectionStatusLabel(JournalGrid, this);
    statusBar()->addPermanentWidget(SelectionStatus);
    LogWarning = new TLogWarning(this);
    addToolBar(Qt::BottomToolBarArea, LogWarning);
    connect(&FJournal, &JournalDocument::TitleChanged, this, &QWidget::setWindowTitle);

    // The grid is first in the tab order and holds the focus at start.
    setTabOrder(JournalGrid, DeviceNumberEdit);
    WirePoller();
    WireLinkStatus();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    JournalGrid->setFocus();
}

void TMainWindow::CreateActions()
{
    FActions = new QObject(this);
    FActions->setObjectName(QStringLiteral("Actions"));
    auto make = [this](QAction *&Action, const char *Name, const char *DesignCaption, int Image) {
        Action = new QAction(QString::fromLatin1(DesignCaption), FActions);
        Action->setObjectName(QString::fromLatin1(Name));
        SetImage(Action, Image);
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
    AssignCommandKeys({actNew, actOpenFile, actSave, actSaveAs, actPrint, actPolling});
}

void TMainWindow::CreateToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(kImageSize, kImageSize));
    ToolBar->setFixedHeight(kToolBarHeight);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    for (QAction *action : {actNew, actOpenFile, actSave, actPrint}) {
        ToolBar->addAction(action);
        if (QWidget *button = ToolBar->widgetForAction(action))
            button->setFixedSize(kButtonWidth, kButtonHeight);
    }
    ToolBar->addWidget(Divider(21));

    DeviceNumberEdit = new TNumberEdit(ToolBar);
    DeviceNumberEdit->setObjectName(QStringLiteral("DeviceNumberEdit"));
    DeviceNumberEdit->SetEntryRequired(TNumberEditType::wordvalue);
    DeviceNumberEdit->SetDisplayFormat(QStringLiteral("0;-0"));
    DeviceNumberEdit->setFixedSize(77, kButtonHeight);
    QFont font = JournalFont();
    font.setPixelSize(16);
    font.setBold(true);
    DeviceNumberEdit->setFont(font);
    ToolBar->addWidget(DeviceNumberEdit);
    ToolBar->addWidget(Divider(19));

    PortMenu = new QMenu(this);
    PortMenu->setObjectName(QStringLiteral("PortMenu"));
    PollingButton = new QToolButton(ToolBar);
    PollingButton->setObjectName(QStringLiteral("PollingButton"));
    PollingButton->setDefaultAction(actPolling);
    PollingButton->setMenu(PortMenu);
    connect(PortMenu, &QMenu::aboutToShow, this, &TMainWindow::PortMenuAboutToShow);
    PollingButton->setPopupMode(QToolButton::MenuButtonPopup);
    PollingButton->setIconSize(QSize(kImageSize, kImageSize));
    PollingButton->setFixedSize(kButtonWidth + kDropDownArrowWidth, kButtonHeight);
    ToolBar->addWidget(PollingButton);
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
        SetImage(actPolling, Polling ? kImageStop : kImageStart);
        actPolling->setToolTip(Polling ? ProgramTexts::sStopPolling() : ProgramTexts::sStartPolling());
    };
    window.EnableCommands = [this](bool Enabled) {
        const auto commands = {actNew,   actOpenFile, actSave,  actSaveAs, actSavePdf, actPrintPreview,
                               actPrint, actPolling,  actNorms, actAbout,  actSummary};
        for (QAction *action : commands)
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
        in.ResultCount = FJournal.Model().RowCount() - 2; // less the captions and the entry row
        return in;
    });
}

void TMainWindow::BindCommand(QAction *Action, void (TMainWindow::*Handler)())
{
    connect(Action, &QAction::triggered, this, [this, Handler] { RunReportingErrors([&] { (this->*Handler)(); }); });
}

void TMainWindow::SetImage(QAction *Action, int Index)
{
    Action->setProperty(kImageIndexProperty, Index);
    if (Index >= 0 && Index < FToolbarImages.size())
        Action->setIcon(FToolbarImages[Index]);
}

int TMainWindow::ImageIndex(const QAction *Action)
{
    const QVariant index = Action->property(kImageIndexProperty);
    return index.isValid() ? index.toInt() : -1;
}

// ---- Start-up ---------------------------------------------------------------

void TMainWindow::FormCreate()
{
    // A failing step is shown, and the steps after it are skipped; the
    // window is shown all the same.
    RunReportingErrors([this] {
        FJournal.SetJournalFileName(ProgramTexts::sJournalTexts().DefaultJournalFileName());
        if (FIniFileName.isEmpty())
            UseSettingsLocation(FLocation ? *FLocation : PrepareSettingsLocation());
        ReadSettings();

        PortMenuAboutToShow();

        SetCaptions();
        FSession.LoadRemembered();
    });
    RecoverOrStartJournalLog();
    RunReportingErrors([this] { ReadNorms(); });
    // Beside the settings too; read now, so that a file that offers nothing
    // is said at the start, and the first label is quick.
    FLabelCompletion->ReadSuppliers();
}

void TMainWindow::ReadNorms()
{
    // Beside the settings file, whatever became of reading it.
    FNormsFileName = ::NormsFileName(FIniFileName);
    const TNormsFileContents contents = ReadNormsFile(FNormsFileName);
    NormMarks->SetNorms(contents.Norms);
    if (!contents.Problems.isEmpty())
        FDialogs->ShowError(this, NormsProblemsText(contents), ProgramTexts::sNormsFileCaption());
}

void TMainWindow::actNormsExecute()
{
    const std::optional<TQualityNorms> norms =
        FDialogs->EditNorms(this, NormMarks->Norms(), numedit::RegionalDecimalSeparator());
    if (!norms)
        return;
    // In force at once; a file that cannot be written is said, and the
    // norms last until the program ends.
    NormMarks->SetNorms(*norms);
    try {
        WriteNormsFile(FNormsFileName.isEmpty() ? ::NormsFileName(FIniFileName) : FNormsFileName, *norms);
    } catch (const std::runtime_error &e) {
        FDialogs->ShowError(this, QString::fromStdString(e.what()), ProgramTexts::sNormsFileCaption());
    }
}

void TMainWindow::RecoverOrStartJournalLog()
{
    // The log lives beside the settings file, whatever became of reading it.
    if (FLogFileName.isEmpty())
        FLogFileName = ResultLogFileName(FIniFileName);
    const std::optional<TPollSnapshot> poll =
        FSession.RecoverOrStartLog(FLogFileName, [this](bool Secured, const QString &Cause) {
            LogWarning->SetSecured(Secured, FLogFileName, Cause);
        });
    // The poller goes on where it was.
    if (poll)
        FPolling->GoOnFrom(*poll);
}

void TMainWindow::UseSettingsLocation(const TSettingsLocation &Location)
{
    FIniFileName = Location.IniFileName; // the result log goes beside it
    // A journal named without a folder (the first one, New's names, a name
    // kept in the settings) then lands in the user's own folder, not
    // wherever the desktop started the program.
    if (!Location.JournalFolder.isEmpty())
        QDir::setCurrent(Location.JournalFolder);
}

void TMainWindow::ReadSettings()
{
    if (!QFileInfo::exists(FIniFileName))
        return;
    TIniFile ini(FIniFileName);
    if (const QString problem = ini.ReadProblem(); !problem.isEmpty()) {
        ShowApplicationError(ProgramTexts::sSettingsUnreadable().arg(QDir::toNativeSeparators(FIniFileName), problem));
    } else if (SettingsFileIsReadOnly(FIniFileName)) {
        // Its settings hold; closing leaves it as it is.
        FSettingsReadOnly = true;
        TellSettingsReadOnly(*FDialogs, this, FIniFileName);
    }
    Poller->SetPortName(ini.ReadString(kConfig, kKeyCom, Poller->PortName()));
    FJournal.SetJournalFileName(ini.ReadString(kConfig, kKeyFileName, FJournal.JournalFileName()));
    DeviceNumberEdit->SetValue(ini.ReadInteger(kConfig, kKeyDeviceNumber, 0));
    if (const std::optional<TWindowPlacement> placement = ReadWindowPlacement(FIniFileName)) {
        ApplyWindowPlacement(*this, *placement);
        FPlacementRestored = true;
    }
}

void TMainWindow::SetCaptions()
{
    // The column captions are the journal model's own (its header row).
    FileMenu->setTitle(ProgramTexts::sFileMenu());
    const std::pair<QAction *, QString> commands[] = {
        {actNew, ProgramTexts::sActNew()},
        {actOpenFile, ProgramTexts::sActOpen()},
        {actSave, ProgramTexts::sActSave()},
        {actSaveAs, ProgramTexts::sActSaveAs()},
        {actPrint, ProgramTexts::sActPrint()},
        {actSavePdf, ProgramTexts::sActSavePdf()},
        {actPrintPreview, ProgramTexts::sActPrintPreview()},
        {actSummary, ProgramTexts::sSummaryMenu()},
    };
    for (const auto &[action, text] : commands) {
        action->setText(text);
        action->setToolTip(text);
    }
    actAbout->setText(ProgramTexts::sAbout());
    ServiceMenu->setTitle(ProgramTexts::sServiceMenu());
    actNorms->setText(ProgramTexts::sActNorms());
    // The established commands pick their access keys first, so that the
    // newer ones do not take Print's П.
    AddAccessKeys({actNew, actOpenFile, actSave, actSaveAs, actPrint, actSavePdf, actPrintPreview, actSummary});
    AddAccessKeys({actNorms});
    AddAccessKeys(menuBar()->actions());
    actPolling->setToolTip(Poller->Active() ? ProgramTexts::sStopPolling() : ProgramTexts::sStartPolling());
    DeviceNumberEdit->setToolTip(ProgramTexts::sDeviceNumberHint());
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
    // A second close request while the first one waits for the poller.
    if (FClosing) {
        Event->ignore();
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    if (!RunReportingErrors([&] { FormClose(action); }))
        action = TCloseAction::caNone;
    if (action == TCloseAction::caNone)
        Event->ignore();
    else
        Event->accept();
}

void TMainWindow::FormClose(TCloseAction &Action)
{
    if (!FSession.AskToSaveChanges()) {
        Action = TCloseAction::caNone;
        return;
    }
    const int enteredBeforeStop = FSession.ResultsEntered();
    StopPollingAndWriteSettings();
    FClosing = false;
    // The pass the poller finished may have brought a result after the
    // answer; it is acknowledged already, so the journal is its only copy.
    if (FSession.ResultsEntered() != enteredBeforeStop && !FSession.AskToSaveChanges())
        Action = TCloseAction::caNone;
    // Closing on "No" lets the unsaved work go: it does not come back at the
    // next start.
    if (Action != TCloseAction::caNone)
        FSession.LetUnsavedWorkGo();
}

void TMainWindow::FormEndSession()
{
    // Nothing is asked and the journal is not written into its file: its
    // unsaved rows stay where the program keeps them for the next start.
    CommitGridEditor();
    StopPollingAndWriteSettings();
    FSession.EndSession();
}

void TMainWindow::StopPollingAndWriteSettings()
{
    Poller->Stop();
    CommitTypedDeviceNumber();
    // Stays set for an end of session, so that polling cannot start again.
    FClosing = true;
    // Settings that cannot be written are reported, but do not keep the
    // operator from ending the program.
    RunReportingErrors([this] { WriteSettings(); });
    WaitWhilePollerActive();
}

void TMainWindow::WriteSettings()
{
    TIniFile ini(FIniFileName);
    // Every key is tried: a value that cannot be stored (a journal name with
    // characters the file's code page lacks) must not cost the others.
    std::exception_ptr firstError;
    const auto attempt = [&firstError](auto &&write) {
        try {
            write();
        } catch (const EIniFileException &error) {
            if (!firstError)
                firstError = std::make_exception_ptr(std::runtime_error(SettingsWriteErrorText(error).toStdString()));
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    // A settings file that may only be read is never written over; start-up
    // said that its settings would not be kept.
    if (!FSettingsReadOnly) {
        attempt([&] { ini.WriteString(kConfig, kKeyCom, Poller->PortName()); });
        // A journal that could not be read at start-up stays the remembered
        // one until the work is saved under another name.
        const QString journal = FSession.RememberedFileName();
        attempt([&] { ini.WriteString(kConfig, kKeyFileName, journal); });
        attempt([&] {
            const long double value = DeviceNumberEdit->Value();
            const long double rounded = RoundDeviceNumber(value);
            if (rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())
                ini.WriteInteger(kConfig, kKeyDeviceNumber, int(rounded));
            else
                ini.WriteString(kConfig, kKeyDeviceNumber, QString::number(double(rounded), 'f', 0));
        });
    }
    attempt([&] { WriteWindowPlacement(FIniFileName, CurrentWindowPlacement(*this)); });
    if (firstError)
        std::rethrow_exception(firstError);
}

void TMainWindow::WaitWhilePollerActive()
{
    FPolling->WaitWhileActive();
}

void TMainWindow::CommitGridEditor()
{
    // A label still in the grid's editor belongs to the journal already;
    // toolbar buttons take no focus, so the editor would stay open with it.
    for (QLineEdit *editor : JournalGrid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            emit JournalGrid->itemDelegate()->commitData(editor);
}

void TMainWindow::CommitTypedDeviceNumber()
{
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

void TMainWindow::PortMenuAboutToShow()
{
    std::vector<TSerialPortInfo> ports;
    if (FSerialPortNames) {
        for (const std::string &name : SplitPortNames(FSerialPortNames()))
            if (!name.empty())
                ports.push_back(DescribeSerialPort(name, FSerialRoots));
    } else {
        ports = ListSerialPorts(FSerialRoots);
    }
    const QString current = Poller->PortName();
    const TSerialPortInfo currentInfo = DescribeSerialPort(current.toStdString(), FSerialRoots);
    BuildPortMenu(PortMenu, current, ports, currentInfo, {ProgramTexts::sPortAbsent(), ProgramTexts::sOtherPort()});
    LinkStatus->SetPort(current, QString::fromStdString(currentInfo.Description));
    for (QAction *item : PortMenu->actions()) {
        if (item->objectName() == QLatin1String(kOtherPortItemName))
            connect(item, &QAction::triggered, this, &TMainWindow::PortMenuOtherClick);
        else if (item->isCheckable())
            connect(item, &QAction::triggered, this, [this, item] { PortMenuItemClick(item); });
    }
}

void TMainWindow::PortMenuItemClick(QAction *Sender)
{
    Poller->SetPortName(Sender->objectName());
    LinkStatus->SetPort(
        Poller->PortName(),
        QString::fromStdString(DescribeSerialPort(Poller->PortName().toStdString(), FSerialRoots).Description));
}

void TMainWindow::PortMenuOtherClick()
{
    const QString port =
        FDialogs->AskText(this, ProgramTexts::sOtherPortCaption(), ProgramTexts::sOtherPortLabel(), Poller->PortName());
    if (port.isEmpty())
        return;
    Poller->SetPortName(port);
    // Shown checked (as absent, if it is) until the menu opens again.
    PortMenuAboutToShow();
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
    PrintJournal(FJournal.Model().RowCount() - 1);
}

void TMainWindow::PrintJournal(int LastRow)
{
    CommitGridEditor();
    FJournal.PrintJournal(LastRow, JournalGrid->font());
}

void TMainWindow::actSavePdfExecute()
{
    FPrintCommands.SaveAsPdf(this, FJournal.JournalFileName());
}

void TMainWindow::actPrintPreviewExecute()
{
    FPrintCommands.Preview(this);
}

void TMainWindow::actSummaryExecute()
{
    CommitGridEditor();
    OpenSummary(this, *JournalGrid, FJournal, NormMarks->Norms(), *FDialogs);
}

void TMainWindow::actAboutExecute()
{
    ShowAboutForm(this);
}
