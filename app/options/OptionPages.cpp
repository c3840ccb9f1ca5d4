// The options window's pages: each page built, its controls made and laid out.

#include "AppTexts.h"
#include "EditEx.h"
#include "EventSound.h"
#include "HotKeyEx.h"
#include "MemoEx.h"
#include "OptionControls.h"
#include "OptionUnit.h"
#include "PageControlEx.h"
#include "ProjectImages.h"
#include "WidgetHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <variant>

using namespace OptionControls;

namespace {

// The client size the pages were laid out for. CreatePages resizes the window to it once, after
// every control exists.
const QSize kDesignClientSize(453, 366);
// Between the window's edge, the pages and the buttons.
constexpr int kFormMargin = 6;
// Between the rows of a page: its check boxes stand as close as the layout drew them.
constexpr int kRowSpacing = 2;
// Each port field accepts at most this many characters.
constexpr int kPortDigits = 5;
// TMemoEx::SetMaxLength caps the away message at this many characters.
constexpr int kAbsenceMessageLength = 1024;
// The blanks push the header text right of the 16-pixel picture that PageCreate places by hand at
// the strip's left edge.
const QString kHeaderBlanks = QStringLiteral("     ");
// One hint shared by the two indented boxes under chat login and chat logout.
const char* const kAnytimeHint = "自分がチャットに参加していない状態でも通知されるようにします";

// A page lists its rows top to bottom: a section's title, a setting's check box
// (named by its row of the key table; flush or set in under the box above it,
// with its hint), or the password field that follows a lock's box.
struct TTitleRow {
    // UTF-8 text, converted by RowsAdd with QString::fromUtf8.
    const char* sTitle;
};
// Indented wraps the box in Indented() so it sits under the box above it. Flush adds the box
// straight to the column.
enum class TRowPlace { Flush, Indented };
struct TBoxRow {
    // Points at the setting in the key table. CheckBoxMake builds the box from it, and CreatePages
    // later finds the same box again by this pointer through CheckBoxOf.
    const bool* setting;
    const char* sCaption;
    // Help context number. Several rows share one, such as 29 on the event page's display rows.
    int iHelp;
    TRowPlace place = TRowPlace::Flush;
    // Tooltip text. Left null, the box gets an empty QString as its hint.
    const char* sHint = nullptr;
};
struct TPasswordRow {
    // Pointers to members of TOptionForm, not widgets. RowsAdd stores the new label and edit
    // through them, so one row type can fill any pair of password fields.
    QLabel* TOptionForm::*label;
    QLineEdit* TOptionForm::*edit;
    const char* sName;
    int iHelp;
};
using TPageRow = std::variant<TTitleRow, TBoxRow, TPasswordRow>;

// Appends rows to layout in the listed order. A title becomes a section heading, and a box is
// built by CheckBoxMake and placed flush or indented. A password row becomes a line indented 16
// pixels, holding a label and a masked edit that are stored into form. Nothing ties a password row
// to its lock box except being listed right after it.
void RowsAdd(TOptionForm& form, QVBoxLayout* layout, QWidget* parent, std::initializer_list<TPageRow> rows)
{
    for (const TPageRow& row : rows) {
        if (const auto* title = std::get_if<TTitleRow>(&row)) {
            layout->addWidget(SectionTitle(QString::fromUtf8(title->sTitle), parent));
        } else if (const auto* b = std::get_if<TBoxRow>(&row)) {
            QCheckBox* box = CheckBoxMake(*b->setting, QString::fromUtf8(b->sCaption), b->iHelp, parent,
                                          b->sHint ? QString::fromUtf8(b->sHint) : QString());
            if (b->place == TRowPlace::Indented)
                layout->addLayout(Indented(box));
            else
                layout->addWidget(box);
        } else if (const auto* password = std::get_if<TPasswordRow>(&row)) {
            // A reference to the form's own pointer, so EditMake writes the new edit straight into
            // the member.
            QLineEdit*& edit = form.*password->edit;
            // Typed characters show only as PasswordMaskChar.
            EditMake(edit, password->sName, password->iHelp, parent)->SetPasswordChar(PasswordMaskChar);
            QLabel*& label = form.*password->label;
            // The edit is made first so the label can take it as its buddy.
            label = BuddyLabel(QStringLiteral("パスワード"), edit, parent);
            auto* line = new QHBoxLayout;
            // The same 16-pixel inset as the path and hot key rows, so the field lines up under
            // its lock box.
            line->addSpacing(16);
            line->addWidget(label);
            line->addWidget(edit, 1);
            layout->addLayout(line);
        }
    }
}

} // namespace

// Builds one tab: a page with a fixed 22-pixel black header strip on top and a body widget below
// that takes the remaining height. The page is stored into page and added to pcOption under
// sCaption. The body is returned empty for the caller to lay out. pcOption must already exist.
QWidget* TOptionForm::PageCreate(const QString& sCaption, const QString& sHeader, QWidget*& page,
                                 const QString& sPageName)
{
    page = new QWidget;
    page->setObjectName(sPageName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Four pixels between the header strip and the body.
    layout->setSpacing(4);
    // The header strip: black, white bold text after the picture.
    auto* strip = new QLabel(kHeaderBlanks + sHeader, page);
    strip->setObjectName(QStringLiteral("pnHeader"));
    strip->setAutoFillBackground(true);
    // A sunken panel frame sets the strip off from the body.
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QPalette colours = strip->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(colours);
    QFont bold = strip->font();
    bold.setBold(true);
    strip->setFont(bold);
    strip->setFixedHeight(22);
    strip->setIndent(10);
    // The picture is a child of the strip, not part of any layout. It is placed at (6, 3) over the
    // leading blanks and stays there whatever the text.
    auto* picture = new QLabel(strip);
    picture->setPixmap(ProjectImages::OptionHeaderImage());
    picture->setGeometry(6, 3, 16, 16);
    layout->addWidget(strip);
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("pnBody"));
    // Stretch 1 gives the body all the height the strip does not take.
    layout->addWidget(body, 1);
    pcOption->addTab(page, sCaption);
    return body;
}

// Works like PageCreate, but fills the body with one scroll area, stored into area. It returns the
// inner box that holds the page's controls. Vertical scrolling only: the box tracks the area's
// width.
QWidget* TOptionForm::ScrollPageCreate(const QString& sCaption, const QString& sHeader, QWidget*& page,
                                       const QString& sPageName, QScrollArea*& area, const QString& sAreaName)
{
    QWidget* body = PageCreate(sCaption, sHeader, page, sPageName);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    area = new QScrollArea(body);
    area->setObjectName(sAreaName);
    // The box is resized to the viewport, so rows stretch to the width and never need a horizontal
    // bar.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A box that only holds the page's controls is no stop of its own; a control that
    // takes the focus is scrolled into sight.
    area->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(area);
    auto* box = new QWidget;
    // setWidget gives the box to the area, which owns and deletes it.
    area->setWidget(box);
    // The wheel scrolls the area by the window's own step.
    area->viewport()->installEventFilter(this);
    return box;
}

// Builds the window in a fixed order. The tab control comes first because PageCreate adds each
// page to it. Next come the seven pages in tab order, then the named-box lookup, which needs every
// box built. The buttons follow, made before ConnectHandlers runs.
void TOptionForm::CreatePages()
{
    pcOption = new TPageControlEx(this);
    pcOption->setObjectName(QStringLiteral("pcOption"));
    // With tracking on, the tab bar gets mouse move events even when no button is held.
    pcOption->tabBar()->setMouseTracking(true);
    CreateProfilePage();
    CreateAbsencePage();
    CreateEventPage();
    CreateSoundPage();
    CreateCustomizePage();
    CreateNetworkPage();
    CreatePasswordPage();
    // The boxes the window's code names, found by their key-table names.
    using F = TOptionForm;
    // Pairs each form member with the key-table setting its box was built from. Until this loop
    // runs, boxes made by RowsAdd have no member pointing at them.
    const std::pair<QCheckBox * F::*, const bool*> named[] = {
        {&F::cbEventOtherChatLogin, &NoticeChatLogin},
        {&F::cbNoticeChatLoginAnytime, &NoticeChatLoginAnytime},
        {&F::cbEventOtherChatLogout, &NoticeChatLogout},
        {&F::cbNoticeChatLogoutAnytime, &NoticeChatLogoutAnytime},
        {&F::cbNoticeAutoClose, &NoticeAutoClose},
        {&F::cbNoticeAutoCloseAbsenceCancel, &NoticeAutoCloseAbsenceCancel},
        {&F::cbEventAbsenceHide, &NoticeAbsenceHide},
        {&F::cbCustomizeTaskTray, &CustomizeTaskTray},
        {&F::cbCustomizeTaskBar, &CustomizeTaskBar},
        {&F::cbSecurityFileRecvCancel, &SecurityFileRecvCancel},
        {&F::cbSecurityFileRecvCancelAbsence, &SecurityFileRecvCancelAbsence},
        {&F::cbSecurityLetter, &SecurityLetter},
        {&F::cbSecurityOption, &SecurityOption},
        {&F::cbSecurityLog, &SecurityLog},
        {&F::cbCustomizeAutoRecv, &CustomizeAutoRecv},
        {&F::cbCustomizeAutoRecvAbsence, &CustomizeAutoRecvAbsence},
        {&F::cbCustomizeTaskHideLog, &CustomizeTaskHideLog},
        {&F::cbCustomizeTaskHideSend, &CustomizeTaskHideSend},
        {&F::cbCustomizeTaskHideFileSend, &CustomizeTaskHideFileSend},
        {&F::cbCustomizeTaskHideChat, &CustomizeTaskHideChat},
        {&F::cbCustomizeTaskHideGlobalChat, &CustomizeTaskHideGlobalChat},
        {&F::cbCustomizeTaskHideAbsence, &CustomizeTaskHideAbsence},
    };
    // CheckBoxOf looks the box up by the same setting pointer given in its TBoxRow, so it only
    // works after every page exists.
    for (const auto& [member, setting] : named)
        this->*member = CheckBoxOf(*this, *setting);
    CreateButtons();
    ConnectHandlers();
    pcOption->Loaded();
    // Drawn for this size in the windows' font; the border is fixed (SystemMenuTrim).
    resize(kDesignClientSize);
}

// The own handle name, computer name and addresses.
void TOptionForm::CreateProfilePage()
{
    QWidget* body =
        PageCreate(QStringLiteral("プロファイル"), QStringLiteral("個人情報を設定、閲覧することができます。"),
                   tsProfile, QStringLiteral("tsProfile"));
    // EditMake takes the member by reference and stores the new edit in it, giving 73 as its help
    // number.
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("設定"), body));
    EditMake(edHandleName, "edHandleName", 73, body);
    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(QStringLiteral("ハンドル名"), edHandleName, body), edHandleName);
    layout->addLayout(form);
    layout->addWidget(SectionTitle(QStringLiteral("情報"), body));
    auto* info = new QFormLayout;
    EditMake(edMachineName, "edMachineName", 74, body);
    // Read-only, with the button background, so the computer name looks unlike the editable handle
    // name above it.
    edMachineName->setReadOnly(true);
    edMachineName->setBackgroundRole(QPalette::Button);
    // The addresses are shown read-only in the same button background as the computer name.
    mmIPAddress = new TMemoEx(body);
    mmIPAddress->setObjectName(QStringLiteral("mmIPAddress"));
    mmIPAddress->setReadOnly(true);
    mmIPAddress->setBackgroundRole(QPalette::Button);
    ControlHelp(mmIPAddress, 75);
    info->addRow(BuddyLabel(QStringLiteral("コンピュータ名"), edMachineName, body), edMachineName);
    info->addRow(BuddyLabel(QStringLiteral("IPアドレス"), mmIPAddress, body), mmIPAddress);
    layout->addLayout(info);
    // The stretch keeps both sections at the top of the page.
    layout->addStretch(1);
}

// The away kinds and the message of the one chosen.
void TOptionForm::CreateAbsencePage()
{
    QWidget* body =
        PageCreate(QStringLiteral("不在"), QStringLiteral("複数の不在メッセージを設定することができます。"),
                   tsAbsence, QStringLiteral("tsAbsence"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("不在メッセージ設定"), body));
    auto* row = new QHBoxLayout;
    // The away kinds combo is made with no items ({}).
    ComboMake(cbAbsence, "cbAbsence", 80, {}, body);
    row->addWidget(BuddyLabel(QStringLiteral("不在の種類"), cbAbsence, body));
    row->addWidget(cbAbsence, 1);
    row->addWidget(ButtonMake(btAbsenceAdd, "btAbsenceAdd", QStringLiteral("追加(&N)"), 81, body));
    row->addWidget(ButtonMake(btAbsenceRename, "btAbsenceRename", QStringLiteral("名前変更(&R)"), 82, body));
    row->addWidget(ButtonMake(btAbsenceDelete, "btAbsenceDelete", QStringLiteral("削除(&D)"), 83, body));
    layout->addLayout(row);
    // Made as a TMemoEx so SetMaxLength can cap it before the pointer goes into mmAbsenceMessage.
    auto* memo = new TMemoEx(body);
    memo->SetMaxLength(kAbsenceMessageLength);
    mmAbsenceMessage = memo;
    mmAbsenceMessage->setObjectName(QStringLiteral("mmAbsenceMessage"));
    ControlHelp(mmAbsenceMessage, 84);
    // The font is asked for by family name. If it is missing, Qt substitutes another family.
    mmAbsenceMessage->setFont(QFont(QStringLiteral("ＭＳ ゴシック")));
    // Tab moves focus to the next control instead of inserting a tab character into the message.
    mmAbsenceMessage->setTabChangesFocus(true);
    layout->addWidget(BuddyLabel(QStringLiteral("不在メッセージ"), mmAbsenceMessage, body));
    // Stretch 1 gives the message box the remaining height, below its label.
    layout->addWidget(mmAbsenceMessage, 1);
}

// Which events make a notice, where it shows and when it closes.
void TOptionForm::CreateEventPage()
{
    QWidget* body = PageCreate(QStringLiteral("通知"),
                               QStringLiteral("イベントの通知についての設定をすることができます。"), tsEvent,
                               QStringLiteral("tsEvent"));
    // Two columns side by side. Each gets stretch 1 at the end, so they share the width equally.
    auto* columns = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    left->setSpacing(kRowSpacing);
    left->addWidget(SectionTitle(QStringLiteral("通知するイベント"), body));
    // Each chat login or logout box is followed by its indented anytime box, which sits under it
    // through TRowPlace::Indented.
    RowsAdd(*this, left, body,
            {
                {TBoxRow{&NoticeLogin, "ユーザのログイン", 86, TRowPlace::Flush,
                         "他のユーザがログインした時に通知します"}},
                {TBoxRow{&NoticeLogout, "ユーザのログアウト", 87, TRowPlace::Flush,
                         "他のユーザがログアウトした時に通知します"}},
                {TBoxRow{&NoticeChatLogin, "ユーザのチャットログイン", 151, TRowPlace::Flush,
                         "他のユーザがチャットへログインした時に通知します"}},
                {TBoxRow{&NoticeChatLoginAnytime, "参加状態に限らず通知する", 89, TRowPlace::Indented,
                         kAnytimeHint}},
                {TBoxRow{&NoticeChatLogout, "ユーザのチャットログアウト", 152, TRowPlace::Flush,
                         "他のユーザがチャットからログアウトした時に通知します"}},
                {TBoxRow{&NoticeChatLogoutAnytime, "参加状態に限らず通知する", 89, TRowPlace::Indented,
                         kAnytimeHint}},
                {TBoxRow{&NoticeRecv, "メッセージの受信", 90, TRowPlace::Flush,
                         "メッセージを受信した時に通知します"}},
                {TBoxRow{&NoticeMessageOpen, "送信したメッセージの開封", 91, TRowPlace::Flush,
                         "送信したメッセージが開封された時に通知します"}},
                {TBoxRow{&NoticeAbsence, "ユーザの不在設定", 88, TRowPlace::Flush,
                         "他のユーザが不在状態になった時に通知します"}},
                {TBoxRow{&NoticeNonAbsence, "ユーザの不在設定解除", 89, TRowPlace::Flush,
                         "他のユーザが不在状態を解除した時に通知します"}},
            });
    // The stretch keeps the event boxes packed at the top of the column.
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(kRowSpacing);
    right->addWidget(SectionTitle(QStringLiteral("表示位置"), body));
    // The position combo and the test button get help number 0. Each gets a tooltip instead of a
    // hint.
    ComboMake(cbNoticePosition, "cbNoticePosition", 0,
              {QStringLiteral("左上"), QStringLiteral("中央上"), QStringLiteral("右上"),
               QStringLiteral("中央"), QStringLiteral("左下"), QStringLiteral("中央下"),
               QStringLiteral("右下")},
              body);
    cbNoticePosition->setToolTip(QStringLiteral("通知が表示される位置を設定します"));
    right->addWidget(cbNoticePosition);
    ButtonMake(btNoticeShowTest, "btNoticeShowTest", QStringLiteral("表示テスト(&T)"), 0, body);
    btNoticeShowTest->setToolTip(QStringLiteral("通知をテスト表示します"));
    right->addWidget(btNoticeShowTest);
    right->addWidget(SectionTitle(QStringLiteral("表示"), body));
    // The box that keeps notices open while away is indented under the auto-close box it depends
    // on.
    RowsAdd(*this, right, body,
            {
                {TBoxRow{&NoticeAutoClose, "一定時間後に自動で閉じる", 29, TRowPlace::Flush,
                         "通知が表示された一定時間後に通知を自動で閉じるようにします"}},
                {TBoxRow{&NoticeAutoCloseAbsenceCancel, "不在設定時は閉じない", 29, TRowPlace::Indented,
                         "自分が不在設定をしている間は自動で通知が閉じないようにします"}},
                {TBoxRow{&NoticeAbsenceHide, "不在設定時は通知しない", 29, TRowPlace::Flush,
                         "自分が不在設定をしている間は通知されないようにします"}},
            });
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
}

// The sounds and the animations of the events.
void TOptionForm::CreateSoundPage()
{
    QWidget* box =
        ScrollPageCreate(QStringLiteral("効果"), QStringLiteral("イベント時の効果を設定することができます。"),
                         tsSound, QStringLiteral("tsSound"), sbSound, QStringLiteral("sbSound"));
    // The box came from ScrollPageCreate, so this page scrolls when its rows are taller than the
    // window.
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(SectionTitle(QStringLiteral("サウンド"), box));
    layout->addWidget(RadioMake(rbCustomizeSoundOff, "rbCustomizeSoundOff",
                                QStringLiteral("サウンドを使用しない"), 104, box));
    layout->addWidget(RadioMake(rbCustomizeSoundBeep, "rbCustomizeSoundBeep",
                                QStringLiteral("イベント時にBEEP音を鳴らす"), 105, box));
    layout->addWidget(RadioMake(rbCustomizeSoundWave, "rbCustomizeSoundWave",
                                QStringLiteral("イベント時に以下のWAVEファイルを鳴らす"), 106, box));
    // WAVE starts checked. The three radios join one QButtonGroup at the end of this method.
    rbCustomizeSoundWave->setChecked(true);
    // Screen order of the rows: the event, caption, help number. A row's control
    // number is its event's number + 1.
    const struct {
        TEventSound sound;
        const char* sCaption;
        int iHelp;
    } rows[] = {{SoundLogin, "ユーザログイン", 107},          {SoundLogout, "ユーザログアウト", 108},
                {SoundMessage, "メッセージ受信", 109},        {SoundFileRecv, "ファイル受信", 169},
                {SoundChatLogin, "チャットログイン", 167},    {SoundChatLogout, "チャットログアウト", 168},
                {SoundChatMessage, "チャットメッセージ", 79}, {SoundControl, "通信制御", 170}};
    auto* grid = new QGridLayout;
    // The grid is set in 16 pixels under the WAVE radio it belongs to.
    grid->setContentsMargins(16, 0, 0, 0);
    const QIcon play = ProjectImages::SoundButtonImage();
    const QIcon search = ProjectImages::SearchButtonImage();
    int r = 0;
    // The rows array sets the screen order. The event's value k picks the array slot, and n = k +
    // 1 numbers the control names. For example, an event whose value is 2 gets
    // edCustomizeSoundFile3, sbCustomizeSoundPlay3 and sbCustomizeSoundSearch3, and its buttons
    // pass 3 to the handlers.
    for (const auto& row : rows) {
        const int k = row.sound;
        const int n = k + 1;
        // A reference to the array slot, so EditMake stores the edit there.
        QLineEdit*& field = edCustomizeSoundFile[size_t(k)];
        // The Latin-1 bytes belong to a temporary that lives until the end of this full
        // expression, which covers the EditMake call.
        EditMake(field, QStringLiteral("edCustomizeSoundFile%1").arg(n).toLatin1().constData(), row.iHelp,
                 box);
        laCustomizeSoundFile[size_t(k)] = BuddyLabel(QString::fromUtf8(row.sCaption), field, box);
        auto* playButton = new QToolButton(box);
        playButton->setObjectName(QStringLiteral("sbCustomizeSoundPlay%1").arg(n));
        playButton->setIcon(play);
        playButton->setToolTip(QStringLiteral("テスト再生"));
        auto* searchButton = new QToolButton(box);
        searchButton->setObjectName(QStringLiteral("sbCustomizeSoundSearch%1").arg(n));
        searchButton->setIcon(search);
        searchButton->setToolTip(QStringLiteral("ファイル参照"));
        sbCustomizeSoundPlay[size_t(k)] = playButton;
        sbCustomizeSoundSearch[size_t(k)] = searchButton;
        // k is captured by value. Each handler receives the 1-based number n, matching the number
        // in the control's name.
        connect(playButton, &QToolButton::clicked, this, [this, k] { sbCustomizeSoundPlayClick(k + 1); });
        connect(searchButton, &QToolButton::clicked, this, [this, k] { sbCustomizeSoundSearchClick(k + 1); });
        grid->addWidget(laCustomizeSoundFile[size_t(k)], r, 0);
        grid->addWidget(field, r, 1);
        grid->addWidget(playButton, r, 2);
        grid->addWidget(searchButton, r, 3);
        // r counts screen rows on its own, so the grid follows the array's order whatever the
        // events' values are.
        ++r;
    }
    layout->addLayout(grid);
    layout->addWidget(SectionTitle(QStringLiteral("メッセージ受信アニメーション"), box));
    auto* animations = new QFormLayout;
    ComboMake(cbAnimationMouse, "cbAnimationMouse", 117,
              {QStringLiteral("（アニメーションなし）"), QStringLiteral("サークル"),
               QStringLiteral("スクエア"), QStringLiteral("シューティング ライト")},
              box);
    ComboMake(cbAnimationTaskTrayIcon, "cbAnimationTaskTrayIcon", 172,
              {QStringLiteral("（アニメーションなし）"), QStringLiteral("点滅"), QStringLiteral("流星")},
              box);
    animations->addRow(BuddyLabel(QStringLiteral("マウスポインタ"), cbAnimationMouse, box), cbAnimationMouse);
    animations->addRow(BuddyLabel(QStringLiteral("タスクトレイアイコン"), cbAnimationTaskTrayIcon, box),
                       cbAnimationTaskTrayIcon);
    layout->addLayout(animations);
    layout->addStretch(1);
    // The play and search buttons are listed pair by pair in screen order, with the tray animation
    // combo as the anchor for FlatButtonsAfter.
    QList<QWidget*> flatButtons;
    for (const auto& row : rows)
        flatButtons << sbCustomizeSoundPlay[size_t(row.sound)] << sbCustomizeSoundSearch[size_t(row.sound)];
    FlatButtonsAfter(cbAnimationTaskTrayIcon, flatButtons);
    // The group lets at most one of the three radios be checked.
    auto* group = new QButtonGroup(box);
    for (QRadioButton* b : {rbCustomizeSoundOff, rbCustomizeSoundBeep, rbCustomizeSoundWave})
        group->addButton(b);
}

// Behaviour, security, windows, received files, tray menu, start and hot keys.
void TOptionForm::CreateCustomizePage()
{
    QWidget* box = ScrollPageCreate(
        QStringLiteral("カスタマイズ"), QStringLiteral("より使いやすくカスタマイズすることができます。"),
        tsCustomize, QStringLiteral("tsCustomize"), sbCustomize, QStringLiteral("sbCustomize"));
    auto* layout = new QVBoxLayout(box);
    // Shorthand that appends one widget to the page's column.
    auto add = [&](QWidget* w) { layout->addWidget(w); };
    add(SectionTitle(QStringLiteral("一般動作"), box));
    // The multi-user box is made by name into its own member, not from a key-table row.
    add(CheckBoxNamed(cbCustomizeMultiUser, "cbCustomizeMultiUser",
                      QStringLiteral("Windowsのログオンユーザ毎に設定とログを管理する"), 143, box));
    using F = TOptionForm;
    // Each lock box in the security section is listed just before the password row it governs. The
    // last row is the file-receive title, so that title lands above the radios added next.
    RowsAdd(
        *this, layout, box,
        {
            {TBoxRow{&CustomizeTaskTray, "タスクトレイを使用する", 98}},
            {TBoxRow{&CustomizeTaskBar, "最小化時にメインウィンドウをタスクバーに表示しない", 99,
                     TRowPlace::Indented}},
            {TBoxRow{&CustomizeRecvWithMessage, "返信時に元のメッセージを引用する", 118}},
            {TBoxRow{&CustomizeChatLocate, "チャットの発言内容をハンドル名の隣に表示する", 150}},
            {TBoxRow{&CustomizeIME, "IMEを自動的に起動する", 153}},
            {TBoxRow{&CustomizeLog, "メッセージのログを保存する", 119}},
            {TBoxRow{&CustomizeReloginMessage, "自動再ログイン時にメッセージを表示する", 103}},
            {TBoxRow{&CustomizeEnd, "終了時に確認する", 131}},
            {TTitleRow{"セキュリティ"}},
            {TBoxRow{&CustomizeSecurityData, "メッセージを暗号化して送信する", 154}},
            {TBoxRow{&SecurityFileRecvCancel, "ファイルの受信要求を自動的に拒否する", 155}},
            {TBoxRow{&SecurityFileRecvCancelAbsence, "不在設定時のみ拒否する", 38, TRowPlace::Indented}},
            {TBoxRow{&CustomizeLetter, "受信メッセージを全て封書扱いにする", 148}},
            {TBoxRow{&SecurityLetter, "封書メッセージを閲覧する時にパスワードを要求する", 8}},
            {TPasswordRow{&F::laSecurityLetterPassword, &F::edSecurityLetterPassword,
                          "edSecurityLetterPassword", 12}},
            {TBoxRow{&SecurityOption, "オプション画面を開く時にパスワードを要求する", 45}},
            {TPasswordRow{&F::laSecurityOptionPassword, &F::edSecurityOptionPassword,
                          "edSecurityOptionPassword", 52}},
            {TBoxRow{&SecurityLog, "ログビューアを開く時にパスワードを要求する", 56}},
            {TPasswordRow{&F::laSecurityLogPassword, &F::edSecurityLogPassword, "edSecurityLogPassword", 60}},
            {TTitleRow{"ウィンドウ"}},
            {TBoxRow{&CustomizeAutoRecv, "メッセージ受信時に受信ウィンドウを開く", 120}},
            {TBoxRow{&CustomizeAutoRecvAbsence, "不在設定時は受信ウィンドウを開かない", 144,
                     TRowPlace::Indented}},
            {TBoxRow{&CustomizeReplyHide, "返信時に受信ウィンドウを閉じる", 121}},
            {TBoxRow{&CustomizeSendHide, "メッセージ送信後にメインウィンドウを閉じる", 122}},
            {TBoxRow{&CustomizeShowTopMost, "メインウィンドウを常に手前に表示する", 102}},
            {TTitleRow{"ファイル受信"}},
        });
    // These radios sit under the file-receive title that the rows above end with.
    add(RadioMake(rbCustomizeFileSaveRun, "rbCustomizeFileSaveRun",
                  QStringLiteral("起動フォルダをデフォルトの保存先に設定する"), 158, box));
    add(RadioMake(rbCustomizeFileSaveLast, "rbCustomizeFileSaveLast",
                  QStringLiteral("前回保存したフォルダをデフォルトの保存先に設定する"), 159, box));
    add(RadioMake(rbCustomizeFileSaveSet, "rbCustomizeFileSaveSet",
                  QStringLiteral("デフォルトの保存先を手動で設定する"), 160, box));
    // The manual folder starts checked. All three join saveGroup after the path row.
    rbCustomizeFileSaveSet->setChecked(true);
    {
        EditMake(edCustomizeFileSaveSetPath, "edCustomizeFileSaveSetPath", 161, box);
        laCustomizeFileSaveSetPath = BuddyLabel(QStringLiteral("保存先"), edCustomizeFileSaveSetPath, box);
        sbCustomizeFileSaveSetPath = new QToolButton(box);
        sbCustomizeFileSaveSetPath->setObjectName(QStringLiteral("sbCustomizeFileSaveSetPath"));
        sbCustomizeFileSaveSetPath->setIcon(ProjectImages::SearchButtonImage());
        sbCustomizeFileSaveSetPath->setToolTip(QStringLiteral("保存先参照"));
        connect(sbCustomizeFileSaveSetPath, &QToolButton::clicked, this,
                &TOptionForm::sbCustomizeFileSaveSetPathClick);
        auto* row = new QHBoxLayout;
        // The path row is inset 16 pixels under the manual radio.
        row->addSpacing(16);
        row->addWidget(laCustomizeFileSaveSetPath);
        row->addWidget(edCustomizeFileSaveSetPath, 1);
        row->addWidget(sbCustomizeFileSaveSetPath);
        layout->addLayout(row);
    }
    // A group of its own, so choosing a save folder never clears a sound radio.
    auto* saveGroup = new QButtonGroup(box);
    for (QRadioButton* b : {rbCustomizeFileSaveRun, rbCustomizeFileSaveLast, rbCustomizeFileSaveSet})
        saveGroup->addButton(b);
    // These rows continue the column below the path row. They end with the hot key title, which
    // heads the form added after them.
    RowsAdd(
        *this, layout, box,
        {
            {TTitleRow{"タスクトレイメニュー"}},
            {TBoxRow{&CustomizeTaskHideLog, "タスクトレイメニューに「ログビューア」項目を表示しない", 162}},
            {TBoxRow{&CustomizeTaskHideSend, "タスクトレイメニューに「メッセージ送信」項目を表示しない",
                     163}},
            {TBoxRow{&CustomizeTaskHideFileSend, "タスクトレイメニューに「ファイル送信」項目を表示しない",
                     6}},
            {TBoxRow{&CustomizeTaskHideChat, "タスクトレイメニューに「チャット」項目を表示しない", 165}},
            {TBoxRow{&CustomizeTaskHideGlobalChat,
                     "タスクトレイメニューに「グローバルチャット」項目を表示しない", 164}},
            {TBoxRow{&CustomizeTaskHideAbsence, "タスクトレイメニューに「不在」項目を表示しない", 166}},
            {TTitleRow{"起動動作"}},
            {TBoxRow{&CustomizeStartLogin, "起動時にログインする", 100}},
            {TBoxRow{&CustomizeStartFormHide, "起動時にメインウィンドウを表示しない", 101}},
            {TBoxRow{&CustomizeStartVersionCheck, "起動時に新しいバージョンが公開されているか確認する", 101}},
            {TTitleRow{"ホットキー"}},
        });
    // Caption and help number for each hot key, read by index k up to HotKeyCount. HotKeyCount
    // must not exceed the five entries listed here.
    const struct {
        const char* sCaption;
        int iHelp;
    } keys[] = {{"メインウィンドウ表示", 135},
                {"メッセージ送信", 136},
                {"メッセージ受信", 137},
                {"ファイル送信", 66},
                {"ログビューア表示", 72}};
    auto* hotKeys = new QFormLayout;
    hotKeys->setContentsMargins(16, 0, 0, 0);
    for (size_t k = 0; k < HotKeyCount; ++k) {
        auto* field = new THotKeyEx(box);
        // Object names are 1-based: the first field is hkCustomizeHotKey1.
        field->setObjectName(QStringLiteral("hkCustomizeHotKey%1").arg(k + 1));
        field->SetInvalidKeys(hcNone | hcShift | hcCtrl | hcAlt);
        field->SetModifiers(hkCtrl | hkAlt);
        ControlHelp(field, keys[k].iHelp);
        hkCustomizeHotKey[k] = field;
        hotKeys->addRow(BuddyLabel(QString::fromUtf8(keys[k].sCaption), field, box), field);
        field->OnUpdate = [this](QObject*) { edHandleNameChange(); };
    }
    layout->addLayout(hotKeys);
    layout->addStretch(1);
    // Here the path button follows the last hot key field in the FlatButtonsAfter call.
    FlatButtonsAfter(hkCustomizeHotKey[HotKeyCount - 1], {sbCustomizeFileSaveSetPath});
}

// The extra addresses and the ports.
void TOptionForm::CreateNetworkPage()
{
    QWidget* body = PageCreate(QStringLiteral("ネットワーク"),
                               QStringLiteral("ネットワークに関する設定をすることができます。"), tsNetwork,
                               QStringLiteral("tsNetwork"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("直接メッセージを送るアドレス"), body));
    layout->addWidget(
        new QLabel(QStringLiteral("直接メッセージを送るコンピュータを指定することができます。\n"
                                  "通信できないコンピュータがある場合に指定してください。\n"
                                  "アドレスを設定し合うことでインターネット経由での通信も可能です。"),
                   body));
    auto* row = new QHBoxLayout;
    lbNetworkList = new QListWidget(body);
    lbNetworkList->setObjectName(QStringLiteral("lbNetworkList"));
    // Extended selection lets several addresses be selected at once with Shift and Ctrl.
    lbNetworkList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ControlHelp(lbNetworkList, 113);
    EnterOkSet(lbNetworkList);
    row->addWidget(lbNetworkList, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ButtonMake(btNetworkAdd, "btNetworkAdd", QStringLiteral("追加(&N)"), 114, body));
    buttons->addWidget(ButtonMake(btNetworkDelete, "btNetworkDelete", QStringLiteral("削除(&D)"), 115, body));
    buttons->addStretch(1);
    row->addLayout(buttons);
    // Stretch 1 gives the list the spare height, above the port section.
    layout->addLayout(row, 1);
    layout->addWidget(SectionTitle(QStringLiteral("使用ポート番号"), body));
    layout->addWidget(
        new QLabel(QStringLiteral("使用するポート番号を指定することができます。\n"
                                  "特定の人のみと通信したい場合や、他のアプリケーションとポート番号が競合\n"
                                  "している場合に設定してください。"),
                   body));
    // The port box is made by name into cbNetworkPort, not from a key-table row.
    layout->addWidget(
        CheckBoxNamed(cbNetworkPort, "cbNetworkPort", QStringLiteral("使用ポート番号を指定する"), 11, body));
    auto* ports = new QHBoxLayout;
    ports->addSpacing(16);
    EditMake(edNetworkPortNo, "edNetworkPortNo", 116, body);
    EditMake(edNetworkFTPPortNo, "edNetworkFTPPortNo", 173, body);
    // The same limit applies to both port fields, along with input method off, so each key goes
    // into the field as typed.
    for (QLineEdit* e : {edNetworkPortNo, edNetworkFTPPortNo}) {
        e->setMaxLength(kPortDigits);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    laNetworkPort = BuddyLabel(QStringLiteral("メッセージポート"), edNetworkPortNo, body);
    laNetworkFTPPort = BuddyLabel(QStringLiteral("ファイル転送ポート"), edNetworkFTPPortNo, body);
    ports->addWidget(laNetworkPort);
    ports->addWidget(edNetworkPortNo);
    ports->addSpacing(12);
    ports->addWidget(laNetworkFTPPort);
    ports->addWidget(edNetworkFTPPortNo);
    ports->addStretch(1);
    layout->addLayout(ports);
}

// The page a locked window shows alone: the password.
void TOptionForm::CreatePasswordPage()
{
    QWidget* body = PageCreate(QStringLiteral("パスワード"),
                               QStringLiteral("オプションを設定するにはパスワードが必要です。"), tsPassword,
                               QStringLiteral("tsPassword"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("パスワード要求"), body));
    layout->addWidget(new QLabel(QStringLiteral("セキュリティにより、オプションの変更がロックされています。\n"
                                                "ロックを解除するにはパスワードが必要です。"),
                                 body));
    auto* row = new QHBoxLayout;
    // Made as a TEditEx so SetPasswordChar can be called before the pointer goes into edPassword.
    auto* password = new TEditEx(body);
    password->SetPasswordChar(PasswordMaskChar);
    edPassword = password;
    edPassword->setObjectName(QStringLiteral("edPassword"));
    ControlHelp(edPassword, 85);
    row->addWidget(BuddyLabel(QStringLiteral("パスワード"), edPassword, body));
    row->addWidget(edPassword, 1);
    row->addWidget(ButtonMake(btPasswordOk, "btPasswordOk", QStringLiteral("OK(&E)"), 97, body));
    layout->addLayout(row);
    layout->addStretch(1);
}

// OK, cancel and apply under the pages.
void TOptionForm::CreateButtons()
{
    // The three buttons carry their help numbers as the kHelpContext property rather than through
    // ControlHelp.
    btOk = AutoDefaultButton(QStringLiteral("OK(&O)"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setProperty(kHelpContext, 76);
    btCancel = AutoDefaultButton(QStringLiteral("キャンセル(&C)"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setProperty(kHelpContext, 77);
    btUpdate = AutoDefaultButton(QStringLiteral("適用(&A)"), this);
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    btUpdate->setProperty(kHelpContext, 78);
    // Installing this layout on the form puts pcOption above, taking all spare height, with the
    // button row below.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    layout->setSpacing(kFormMargin);
    layout->addWidget(pcOption, 1);
    auto* buttons = new QHBoxLayout;
    // The leading stretch pushes OK, cancel and apply to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addWidget(btUpdate);
    layout->addLayout(buttons);
}
