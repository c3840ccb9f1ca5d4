// The main window's start-up and shutdown: it builds itself and its engine,
// and on its close asks, logs out, lets the other windows go and saves its place.

#include "AppTexts.h"
#include "CommandLine.h"
#include "CommonForm.h"
#include "CurrentAbsence.h"
#include "DropArrowButton.h"
#include "IniFile.h"
#include "LastCheck.h"
#include "MainMenus.h"
#include "MainUnit.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "ProgramFolders.h"
#include "ProgramWindowUnits.h"
#include "ProjectImages.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "TaskIcon.h"
#include "UserName.h"
#include "WindowKinds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

const QString kDiscrimination = QStringLiteral("Parvane2");
constexpr int kVersion = 2200;
const QString kServiceStartError = QStringLiteral(
    "ソケットサービスを開始できませんでした。\rTCP/IPサービスが正常に動作しているか確認してください。");
const QString kCloseUnread = QStringLiteral("閲覧していないメッセージがあります。終了してもよろしいですか？");
const QString kCloseFileSend = QStringLiteral("現在、ファイル転送中です。終了してもよろしいですか？");
const QString kCloseChat = QStringLiteral("現在、チャットへログイン中です。終了してもよろしいですか？");
const QString kCloseEnd = QStringLiteral("終了してもよろしいですか？");

} // namespace

// Windows is set in the initializer list, before the body's FormCreate, because FormCreate hands
// it the services and may open windows through it. A null argument gives the program's own
// TProgramWindowUnits.
TMainForm::TMainForm(std::unique_ptr<TProgramWindows> windows, QWidget* parent)
    : QMainWindow(parent), Windows(windows ? std::move(windows) : std::make_unique<TProgramWindowUnits>())
{
    // Terminate calls OnTerminate, so it is set before anything can close the window. A test may
    // replace it after construction.
    OnTerminate = LoopsEnd;
    setWindowTitle(ApplicationTitle);
    // What acts on a setting follows the store; the away state ends last of an apply.
    TSettingsStore& settings = SettingsStore();
    connect(&settings, &TSettingsStore::Applied, this, &TMainForm::SettingsApplied);
    connect(&settings, &TSettingsStore::ApplyEnded, this, &TMainForm::AbsenceKindCheck);
    connect(&settings, &TSettingsStore::EditingChanged, this, &TMainForm::SettingsEditing);
    // Before the store moves its files, pending log writes are waited for.
    connect(&settings, &TSettingsStore::FilesMoving, this, [this] { Windows->LogWriteWait(); });
    FormCreate();
}

TMainForm::~TMainForm()
{
    // FormDestroy returns at once when PrDestroyed is already set, so its work runs only once.
    FormDestroy();
    // A window that outlives this one finds no services, as one made without them.
    *PrServices = {};
}

void TMainForm::FormCreate()
{
    // Start-up begins from an empty receive queue, fresh tray data and empty window lists.
    MessageRecvQueue.Clear();
    TaskIconData = TTaskIconData();
    PrFirstRun = true;
    WindowListsClear();

    // Installed, or where it may not write, the program keeps its files in its user's folders.
    const TProgramFolders folders =
        ProgramFoldersOf(ProgramDirectoryOverride.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : ProgramDirectoryOverride);
    ProgramDirectory = folders.sWritable;
    ProgramFilesDirectory = folders.sProgram;
    ReceiveDirectory = folders.sReceive;
    // The engine is made before PrServices is filled, so the services never point at an engine
    // that does not exist. Security stays off until the options are read.
    PVN = std::make_unique<TParvaneNetwork>();
    PVN->SetDiscrimination(kDiscrimination);
    PVN->SetVersion(kVersion);
    PVN->SetSecurity(false);
    *PrServices = {.Engine = PVN.get(),
                   .Users = &PrUsers,
                   .Windows = Windows.get(),
                   .Main = &MainWindowEvents,
                   .Events = &EngineEvents,
                   .MainWindow = this};
    // MainWindowEvents is connected to this window's handlers before the windows receive the
    // services that point at it.
    BindWindowEvents();
    Windows->ServicesSet(Services());
    BindEngineEvents();
    CreateControls();
    CreateMenus();

    // The settings file is located by the log-in user's name before any read, so each IniFile
    // below reads that user's file.
    SettingsLocate(LoginUserName());
    IniFile ini(SettingsFileName());

    // A PortOverrideMsg of -1 means no override. The ports then come from the file, and the
    // engine's defaults apply when NetworkPort is off. Otherwise both override ports are used as
    // given, and the port settings are not read.
    if (PortOverrideMsg == -1) {
        SettingsReadPorts(ini);
        PVN->SetPortNo(NetworkPort ? NetworkPortNo : TParvaneNetwork::DefaultPortNo);
        PVN->SetFTPPortNo(NetworkPort ? NetworkFTPPortNo : TParvaneNetwork::DefaultFTPPortNo);
    } else {
        PVN->SetPortNo(PortOverrideMsg);
        PVN->SetFTPPortNo(PortOverrideFile);
    }

    // When ServiceStarter is set, it starts the service in place of ServiceStart. On failure the
    // rest of start-up is skipped: PrStarted stays false, so StartFailed is true, FormDestroy
    // neither logs out nor saves, and SessionSave does nothing.
    if (!(ServiceStarter ? ServiceStarter(*PVN) : PVN->ServiceStart())) {
        MessageBoxShow(kServiceStartError, ApplicationTitle, MessageBox::MB_ICONWARNING);
        PrStartHidden = true;
        return;
    }
    PrStarted = true;

    // Each read falls back to the current value. For example, a missing Columns2 key keeps the
    // width CreateControls gave column 2, and a missing SortIndex gives column 0.
    WindowPlacementApply(this, WindowPlacementRead(ini, SectionMainWindow, PrDesignSize));
    for (int i = 0; i < lvLoginUser->SectionCount(); ++i)
        lvLoginUser->SetSectionWidth(i, ini.ReadInteger(SectionMainWindow, QStringLiteral("Columns%1").arg(i),
                                                        lvLoginUser->SectionWidth(i)));
    lvLoginUser->SetSortIndex(ini.ReadInteger(SectionMainWindow, QStringLiteral("SortIndex"), 0));
    lvLoginUser->SetSortUpper(ini.ReadBool(SectionMainWindow, QStringLiteral("SortUpper"), true));
    tbAlphaBlend->setValue(AlphaBlendRead(ini, SectionMainWindow));

    SettingsReadBars(ini);
    // The bar hide settings were read just above, so each bar's visibility follows the file.
    menuBar()->setVisible(!CustomizeMenuBarHide);
    tbMenu->setVisible(!CustomizeToolBarHide);
    statusBar()->setVisible(!CustomizeStatusBarHide);
    SettingsReadViewFlags(ini);

    // The options need the started engine's machine name. The handle name and the security setting
    // then go to the engine, replacing the false that was set before the start.
    SettingsReadOption(ini, PVN->MachineName());
    PVN->SetHandleName(HandleName);
    PVN->SetSecurity(CustomizeSecurityData);
    if (CustomizeShowTopMost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    NetworkBroadcast = SettingsReadBroadcastIP(ini);
    PVN->SetBroadcastIP(NetworkBroadcast);
    SettingsReadAbsence(ini);

    CurrentAbsenceTitle.clear();
    AbsenceSelectMenuUpdate();

    AlphaBlendApply(this, tbAlphaBlend);
    sbInformationUpdate();

    // The tray icon is parented to the window, so it goes with it. TaskIcon points at it, and
    // FormDestroy clears that pointer only while it is still this icon.
    PrTrayIcon = new QSystemTrayIcon(this);
    TaskIcon = PrTrayIcon;
    // A single click becomes a left press, a double click a left double click, and the context
    // request a right release. Any other reason is Other, which WMTaskTray ignores.
    connect(PrTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            WMTaskTray(TTrayMouse::LeftDown);
            break;
        case QSystemTrayIcon::DoubleClick:
            WMTaskTray(TTrayMouse::LeftDoubleClick);
            break;
        case QSystemTrayIcon::Context:
            WMTaskTray(TTrayMouse::RightUp);
            break;
        default:
            WMTaskTray(TTrayMouse::Other);
        }
    });
    TaskIconStateShow();

    // The window's one task-bar entry goes with the window: hidden to the tray, it has none.
    if (CustomizeTaskTray && CustomizeTaskBar && CustomizeStartFormHide)
        PrStartHidden = true;

    // The log-in at start runs the same command as the menu, after the engine, the settings and
    // the tray are ready.
    if (CustomizeStartLogin)
        miMessageOnlineClick();
    HotKeyRegister();

    // The update check starts only when the stored last-check text differs from the text for
    // today's date.
    if (CustomizeStartVersionCheck && SettingsReadLastCheck(ini) != LastCheckText(QDate::currentDate()))
        Windows->UpdateFormStartCheck();
}

void TMainForm::CreateControls()
{
    lvLoginUser = new TSortListView(this);
    const QStringList slTitles = LoginUserColumnTitles();
    const std::vector<int> widths = LoginUserColumnWidths();
    for (qsizetype i = 0; i < slTitles.size(); ++i)
        lvLoginUser->AddSection(slTitles[i], widths[size_t(i)]);
    lvLoginUser->SetSmallImages(ProjectImages::LoginUserImages());
    lvLoginUser->SetMultiSelect(true);
    lvLoginUser->SetRowSelect(true);
    lvLoginUser->SetReadOnly(true);
    lvLoginUser->SetHideSelection(true);
    // These sort defaults hold until FormCreate reads the stored sort after the service starts.
    lvLoginUser->SetSortIndex(0);
    lvLoginUser->SetSortUpper(true);
    lvLoginUser->SetSortSecondIndex(0);
    lvLoginUser->SetSortSecondUpper(true);
    // A selection changes only what the commands allow; a row written changes the table.
    lvLoginUser->OnChange = [this](QObject*, TListItem*, TItemChange change) {
        if (change == TItemChange::ctState)
            SelectionCommandsUpdate();
        else
            TableChanged();
    };
    // A file goes only to a row that says it takes files; neither the selection nor the log-in matters.
    lvLoginUser->OnFileDropOver = [this](QObject*, TListItem* item, bool& bCancel) {
        const TLoginUserTable::TEntry* user = PrUsers.FindRow(item);
        // An FTPPort of 0 marks a row that takes no files. A row with no user entry cancels the
        // drop as well.
        bCancel = user == nullptr || user->Report.Profile.FTPPort == 0;
    };
    lvLoginUser->OnFileDrop = [this](QObject*, TListItem* item, const QString& sFileName) {
        // The drop checks the row again instead of relying on the drag-over answer.
        const TLoginUserTable::TEntry* user = PrUsers.FindRow(item);
        if (user != nullptr && user->Report.Profile.FTPPort != 0)
            Windows->FileSendFormShow(sFileName, user->Report.Profile.Peer);
    };
    setCentralWidget(lvLoginUser);

    tbMenu = addToolBar(QStringLiteral("tbMenu"));
    tbMenu->setIconSize(QSize(16, 16));
    tbMenu->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Makes the count panels. sbPanelState is set up the same way by hand because it is a
    // TDropArrowButton with its arrow after the text.
    auto panel = [this] {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    sbPanelState = new TDropArrowButton(TDropArrowButton::TPlacement::AfterText, this);
    sbPanelState->setAutoRaise(true);
    sbPanelState->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sbPanelState->setIconSize(QSize(16, 16));
    sbPanelState->setFocusPolicy(Qt::NoFocus);
    sbPanelPresent = panel();
    sbPanelAway = panel();
    // Any mouse button opens the away menu here, the right one too, in place of the bar's menu.
    sbPanelState->OnMouseUp = [this] { sbInformationMouseUp(); };
    sbPanelState->setContextMenuPolicy(Qt::PreventContextMenu);
    tbAlphaBlend = AlphaBlendSliderCreate(this);
    connect(tbAlphaBlend, &QSlider::valueChanged, this, [this] { AlphaBlendApply(this, tbAlphaBlend); });
    // A stretch of 1 gives the state panel the spare width. The transparency slider stays at the
    // permanent right end.
    statusBar()->addWidget(sbPanelState, 1);
    statusBar()->addWidget(sbPanelPresent);
    statusBar()->addWidget(sbPanelAway);
    statusBar()->addPermanentWidget(tbAlphaBlend);

    // The animation timer is only configured here, at one tick per 50 ms. While it is active,
    // TaskIconStateShow leaves the image to tmTaskAnimationTimer.
    tmTaskAnimation.setInterval(TaskAnimationIntervalMs);
    connect(&tmTaskAnimation, &QTimer::timeout, this, &TMainForm::tmTaskAnimationTimer);
    PrHotKeys.OnHotKey = [this](int iId) { WMHotKey(iId); };
}

void TMainForm::BindWindowEvents()
{
    const TMainWindowEvents* events = &MainWindowEvents;
    connect(events, &TMainWindowEvents::MessageWasRead, this, &TMainForm::MessageRead);
    connect(events, &TMainWindowEvents::ChatWindowShown, this, &TMainForm::ChatShown);
    connect(events, &TMainWindowEvents::GlobalChatWindowShown, this, &TMainForm::GlobalChatShown);
    connect(events, &TMainWindowEvents::AbsenceMessageAsked, this, &TMainForm::AbsenceRequest);
    connect(events, &TMainWindowEvents::HideAfterSendAsked, this, &TMainForm::HideAfterSend);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // PrFirstRun limits the start-hidden handling to the first show.
    if (!PrFirstRun)
        return;
    PrFirstRun = false;
    // Without both tray and task-bar settings, a hidden start means a minimised window. The
    // minimise is queued so that it follows the completed show.
    if (CustomizeStartFormHide && !(CustomizeTaskTray && CustomizeTaskBar))
        QTimer::singleShot(0, this, [this] { showMinimized(); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Once PrClosing is set, the close is already decided, for example by SessionEnd or QuitEnd,
    // so no questions are asked again. A No from FormClose ignores the event and the window stays.
    if (PrClosing || FormClose()) {
        event->accept();
        Terminate();
    } else {
        event->ignore();
    }
}

bool TMainForm::FileSending() const
{
    // A file-send window counts as sending while its Transfer is above zero.
    return std::ranges::any_of(FileSendWindowList,
                               [](const TWindowEntry& entry) { return entry.Transfer > 0; });
}

bool TMainForm::FormClose()
{
    // The unread and chat questions each stand in for the plain end question. For example, unread
    // messages answered Yes skip kCloseEnd even with CustomizeEnd on. The file-send question does
    // not set bAsked, so kCloseEnd may still follow it.
    bool bAsked = false;
    if (!MessageRecvQueue.Empty()) {
        if (!AskYes(kCloseUnread, YesNoQuestionNoDefault))
            return false;
        bAsked = true;
    }
    if (FileSending() && !AskYes(kCloseFileSend, YesNoQuestion))
        return false;
    if (PVN->Chat()) {
        if (!AskYes(kCloseChat, YesNoQuestionNoDefault))
            return false;
        bAsked = true;
    }
    if (!bAsked && CustomizeEnd && !AskYes(kCloseEnd, YesNoQuestion))
        return false;
    // Reached only after every question asked was answered Yes.
    CloseWindowsAndLogout();
    return true;
}

void TMainForm::SessionEnd()
{
    // When a close is already under way, the log-out and window release are not repeated, but the
    // loops still end.
    if (!PrClosing)
        CloseWindowsAndLogout();
    Terminate();
}

void TMainForm::SessionSave()
{
    // Nothing is saved when the start failed, or after FormDestroy, which has already saved.
    if (!PrStarted || PrDestroyed)
        return;
    SettingsSave();
    Windows->LogWriteWait();
}

void TMainForm::QuitEnd()
{
    if (!PrClosing)
        CloseWindowsAndLogout();
}

void TMainForm::CloseWindowsAndLogout()
{
    // PrClosing is set first, so Closing() is true while the windows go, and SettingsEditing
    // registers no hot keys again.
    PrClosing = true;
    // Logging out needs a started service; a failed start never logged in.
    if (PrStarted)
        PVN->Logout();
    Windows->SingleWindowsRelease();
    // Every registered window, not only the first of its list.
    ListedWindowsClose();
}

void TMainForm::LoopsEnd()
{
    // The loops end first, so that a window that answers its close with a question
    // holds nothing (its box returns at once); then the quit closes the windows
    // left, which write their settings as they go.
    QCoreApplication::exit(0);
    QCoreApplication::quit();
}

void TMainForm::Terminate()
{
    // Ends the loops; the window and its engine are destroyed after the main loop
    // has returned, never inside one of the engine's events.
    if (OnTerminate)
        OnTerminate();
}

void TMainForm::FormDestroy()
{
    if (PrDestroyed)
        return;
    PrDestroyed = true;
    // The hot keys go before the engine stops.
    HotKeyUnregister();
    if (PrStarted) {
        PVN->Logout();
        PVN->ServiceEnd();
    }
    tmTaskAnimation.stop();
    // With false, the tray icon is taken away.
    TaskIconSet(false, TaskIconTip, 0);
    if (TaskIcon == PrTrayIcon)
        TaskIcon = nullptr;
    WindowListsClear();
    // A start that never got past the service wrote nothing and read nothing: the
    // stored values stay as they are.
    if (!PrStarted)
        return;
    SettingsSave();
}

void TMainForm::SettingsSave()
{
    const IniFileWritingPass pass(SettingsFileName(), SettingsSaveErrorShow);
    IniFile ini(SettingsFileName());
    // Each write runs only while the ones before it succeeded. For example, if Columns1 fails, the
    // later columns, the sort and the transparency are not written, and SettingsSaveErrorShow is
    // called here once.
    bool bOk = WindowPlacementWrite(ini, SectionMainWindow, this);
    for (int i = 0; bOk && i < lvLoginUser->SectionCount(); ++i)
        bOk = ini.WriteInteger(SectionMainWindow, QStringLiteral("Columns%1").arg(i),
                               lvLoginUser->SectionWidth(i));
    bOk = bOk && ini.WriteInteger(SectionMainWindow, QStringLiteral("SortIndex"), lvLoginUser->SortIndex()) &&
          ini.WriteBool(SectionMainWindow, QStringLiteral("SortUpper"), lvLoginUser->SortUpper()) &&
          AlphaBlendWrite(ini, SectionMainWindow, tbAlphaBlend->value());
    if (!bOk)
        SettingsSaveErrorShow();
}
