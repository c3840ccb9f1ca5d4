/*
 * WindowCatalogue builds a list of named entries, each pairing an opener that shows a window and
 * returns it with a closer that ends it. The main window lives in a function-local static, so the
 * entries after "main" reach its services and option owner through CatalogueServices and
 * CatalogueOptionsShow; before it opens, or after CatalogueEnd, they get an empty services
 * reference and a default option owner. Windows the program keeps one of are opened and ended
 * through the program's own Show and Release routines and the globals those set. Windows that can
 * exist several times are held in the static QPointer "several", and plain dialogs in "dialog";
 * each is closed by deleting what that pointer still holds. Process-wide flags such as
 * SecurityOption, SecurityLetter and SecurityLog are set only around a show call and put back to
 * false straight after it.
 */
#pragma once

// Every window of the program, opened as a user first meets it, at its design
// size: for the layout test and for the pictures of windowshots. Each entry opens
// its window (filled with the texts a user would see) and gives it back; the
// closing routine ends it again without a question. The main window needs an
// engine: the caller chooses how its service starts (TMainForm::ServiceStarter)
// before "main" opens. Only the application's test program and tools include it.
#include "AbsenceUnit.h"
#include "ChatUnit.h"
#include "DonationUnit.h"
#include "FileRecvUnit.h"
#include "FileSendUnit.h"
#include "GlobalChatUnit.h"
#include "LogUnit.h"
#include "MainUnit.h"
#include "MessageRecvQueue.h"
#include "OptionAbsenceAddUnit.h"
#include "OptionAbsenceNameUnit.h"
#include "OptionNetworkAddUnit.h"
#include "OptionUnit.h"
#include "PageControlEx.h"
#include "Peer.h"
#include "RecvUnit.h"
#include "RequestUnit.h"
#include "SendUnit.h"
#include "SubUnit.h"
#include "UpdateUnit.h"
#include "VersionUnit.h"
#include "WindowMessage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace TestSupport {

// One catalogue entry. The open function shows the window and returns it as a QWidget, and close
// ends it. A caller is expected to call close only after open.
struct TCatalogueWindow {
    QString sName;
    std::function<QWidget*()> open;
    std::function<void()> close;
};

// One peer shared by every entry that needs a sender or an addressee. As a function-local static
// it is built once, on first use, and the references handed out stay valid.
inline const TPeer& CataloguePeer()
{
    static const TPeer peer{QStringLiteral("花子"), QStringLiteral("PVHOST2"), QStringLiteral("Parvane2")};
    return peer;
}

// The reference to the static lets the "main" entry fill it and CatalogueEnd reset it. The pointer
// is empty until "main" opens.
inline std::unique_ptr<TMainForm>& CatalogueMainForm()
{
    static std::unique_ptr<TMainForm> main;
    return main;
}

// What the windows are handed, as the program's windows hand it: the main window's services.
inline TWindowServicesRef CatalogueServices()
{
    // Without a main window, a default-constructed TWindowServicesRef is handed over instead.
    return CatalogueMainForm() ? CatalogueMainForm()->Services() : TWindowServicesRef();
}

// The options open as the main window's command opens them, beside it; alone without it.
inline void CatalogueOptionsShow()
{
    const std::unique_ptr<TMainForm>& main = CatalogueMainForm();
    OptionFormShow(main ? main->OptionOwner() : TOptionOwner());
}

// Ends the main window, which stays (hidden) after its entry for the windows that ask it.
inline void CatalogueEnd()
{
    // Destroys the TMainForm. From then on CatalogueServices gives an empty reference and the
    // options open with a default owner.
    CatalogueMainForm().reset();
}

inline std::vector<TCatalogueWindow> WindowCatalogue()
{
    std::vector<TCatalogueWindow> windows;
    windows.push_back({QStringLiteral("main"),
                       [] {
                           std::unique_ptr<TMainForm>& main = CatalogueMainForm();
                           main = std::make_unique<TMainForm>();
                           // OnTerminate is given a lambda that does nothing, so whatever the form
                           // runs through it has no effect here.
                           main->OnTerminate = [] {};
                           main->show();
                           return main.get();
                       },
                       [] { CatalogueMainForm()->hide(); }});

    // Page names paired with pointers to TOptionForm members, so that one loop builds six entries
    // that differ only in the page they select.
    const struct {
        const char* sName;
        QWidget* TOptionForm::*page;
    } pages[] = {
        {"option-profile", &TOptionForm::tsProfile},     {"option-absence", &TOptionForm::tsAbsence},
        {"option-event", &TOptionForm::tsEvent},         {"option-sound", &TOptionForm::tsSound},
        {"option-customize", &TOptionForm::tsCustomize}, {"option-network", &TOptionForm::tsNetwork}};
    for (const auto& p : pages) {
        // The member pointer is copied into a local and captured by value. The lambda then holds
        // no reference to the array, which ends with the function.
        QWidget* TOptionForm::*page = p.page;
        windows.push_back({QString::fromLatin1(p.sName),
                           [page] {
                               CatalogueOptionsShow();
                               OptionForm->pcOption->setCurrentWidget(OptionForm->*page);
                               // On the absence page the first entry is selected and
                               // cbAbsenceClick is run, as a click would do, to fill the fields.
                               // With an empty combo box the page is left as it opened.
                               if (page == &TOptionForm::tsAbsence && OptionForm->cbAbsence->count() > 0) {
                                   OptionForm->cbAbsence->setCurrentIndex(0);
                                   OptionForm->cbAbsenceClick();
                               }
                               // The network page gets two sample entries so that its list is not
                               // shown empty.
                               if (page == &TOptionForm::tsNetwork)
                                   OptionForm->lbNetworkList->addItems(
                                       {QStringLiteral("198.18.0.20"), QStringLiteral("host.example")});
                               return static_cast<QWidget*>(OptionForm);
                           },
                           [] { OptionFormRelease(); }});
    }
    windows.push_back({QStringLiteral("option-password"),
                       [] {
                           // The flag is true only while the options open, so the form opens in
                           // the state that flag selects. Every later entry sees it false again.
                           SecurityOption = true;
                           CatalogueOptionsShow();
                           SecurityOption = false;
                           return static_cast<QWidget*>(OptionForm);
                       },
                       [] { OptionFormRelease(); }});

    // Shared by every one-off dialog entry. The QPointer turns null if the widget is deleted
    // elsewhere, and deleting a null pointer does nothing. Opening a second dialog before closing
    // the first overwrites the pointer, so the first would then never be deleted.
    static QPointer<QWidget> dialog;
    const auto dialogClose = [] { delete dialog.data(); };
    windows.push_back({QStringLiteral("option-absence-add"),
                       [] {
                           dialog = new TOptionAbsenceAddForm({QStringLiteral("離席中")});
                           dialog->show();
                           return dialog.data();
                       },
                       dialogClose});
    windows.push_back({QStringLiteral("option-absence-name"),
                       [] {
                           // The input field is filled with the same text the list holds, so the
                           // dialog does not open with an empty field.
                           auto* form = new TOptionAbsenceNameForm({QStringLiteral("離席中")}, 0);
                           form->edInput->setText(QStringLiteral("離席中"));
                           dialog = form;
                           dialog->show();
                           return dialog.data();
                       },
                       dialogClose});
    windows.push_back({QStringLiteral("option-network-add"),
                       [] {
                           dialog = new TOptionNetworkAddForm({});
                           dialog->show();
                           return dialog.data();
                       },
                       dialogClose});

    // Holds the window returned by a Show routine that can make several windows (send, absence,
    // file send and receive). Like "dialog", it tracks only the latest window.
    static QPointer<QWidget> several;
    const auto severalClose = [] { delete several.data(); };
    windows.push_back({QStringLiteral("send"),
                       [] {
                           // An empty message, without quoting, addressed to the catalogue peer's
                           // machine and discrimination.
                           several = SendFormShow(QString(), false, CataloguePeer().MachineName,
                                                  CataloguePeer().Discrimination, CatalogueServices());
                           return several.data();
                       },
                       severalClose});
    // The open message, and a letter as it comes sealed, with and without the password.
    const struct {
        const char* sName;
        bool bLetter;
        bool bPassword;
    } received[] = {
        {"recv", false, false}, {"recv-letter", true, false}, {"recv-letter-password", true, true}};
    // The two flags are copied into locals and captured by value, so each lambda keeps its own
    // variant.
    for (const auto& r : received) {
        const bool bLetter = r.bLetter;
        const bool bPassword = r.bPassword;
        windows.push_back({QString::fromLatin1(r.sName),
                           [bLetter, bPassword] {
                               // The message is appended to MessageRecvQueue before RecvFormShow
                               // is called. The closer clears the queue, so the next variant
                               // starts from an empty one.
                               TMessageRecvSub message;
                               message.sMessage =
                                   QStringLiteral("会議は三時からです。\r\n資料を持ってきてください。");
                               message.sMessageID = QStringLiteral("1");
                               message.bLetter = bLetter;
                               message.Sender = CataloguePeer();
                               message.sRecvTime = QStringLiteral("2026/12/11 10:15:00");
                               MessageRecvQueue.Append(message);
                               SecurityLetter = bPassword;
                               RecvFormShow(CatalogueServices());
                               SecurityLetter = false;
                               return static_cast<QWidget*>(RecvForm);
                           },
                           [] {
                               RecvFormRelease();
                               MessageRecvQueue.Clear();
                           }});
    }
    windows.push_back({QStringLiteral("absence"),
                       [] {
                           several =
                               AbsenceFormShow(CataloguePeer(), QStringLiteral("席を外しています。"),
                                               QStringLiteral("2026/12/11 10:15:00"), CatalogueServices());
                           return several.data();
                       },
                       severalClose});
    windows.push_back({QStringLiteral("chat"),
                       [] {
                           ChatFormShow(CatalogueServices());
                           // A colleague in the room and a line of theirs, as the engine tells them.
                           if (const std::unique_ptr<TMainForm>& main = CatalogueMainForm()) {
                               emit main->EngineEvents.ChatMemberLogin(CataloguePeer(), false);
                               main->PVN->OnChatMessage(
                                   main->PVN.get(), QStringLiteral("こんにちは。今日の会議は三時からです。"),
                                   QStringLiteral("1"), CataloguePeer(), QStringLiteral("t"));
                           }
                           const QString sTyped =
                               QStringLiteral("了解しました、資料を持って三時に伺います。");
                           // The input is found by object name. Both a QLineEdit and a
                           // QPlainTextEdit are tried; if the widget is neither, nothing is typed.
                           QWidget* input = ChatForm->findChild<QWidget*>(QStringLiteral("mmSendMessage"));
                           if (auto* line = qobject_cast<QLineEdit*>(input))
                               line->setText(sTyped);
                           else if (auto* memo = qobject_cast<QPlainTextEdit*>(input))
                               memo->setPlainText(sTyped);
                           return static_cast<QWidget*>(ChatForm);
                       },
                       [] { ChatFormRelease(); }});
    // One loop makes two entries: "log" with SecurityLog false and "log-locked" with it true.
    for (const bool bLocked : {false, true})
        windows.push_back({bLocked ? QStringLiteral("log-locked") : QStringLiteral("log"),
                           [bLocked] {
                               SecurityLog = bLocked;
                               LogFormShow();
                               SecurityLog = false;
                               return static_cast<QWidget*>(LogForm);
                           },
                           [] { LogFormRelease(); }});
    windows.push_back({QStringLiteral("filesend"),
                       [] {
                           several = FileSendFormShow(QStringLiteral("/home/hanako/資料/会議資料.pdf"),
                                                      CataloguePeer(), CatalogueServices());
                           return several.data();
                       },
                       severalClose});
    windows.push_back(
        {QStringLiteral("filerecv"),
         [] {
             // The same number is handed to FileRecvFormShow and then used as the key into
             // FileRecvWindowList. The widget is recovered from the window handle that this key
             // finds. The "filerecv-gaveway" entry uses a different key.
             constexpr int kSocket = 9;
             FileRecvFormShow(QStringLiteral("会議資料.pdf"), 1234567,
                              QStringLiteral("三時の会議の資料です。\r\n二枚目に地図があります。"), kSocket,
                              CataloguePeer(), CatalogueServices());
             several = qobject_cast<QWidget*>(WindowMessage::WindowOf(FileRecvWindowList.WindowOf(kSocket)));
             return several.data();
         },
         [] {
             // Ended as the main window ends a transfer whose owner left: no question.
             if (several)
                 SendMessageW(WindowMessage::HandleOf(several.data()), WM_FILEWINDOWCLOSE, 0, 0);
             // The message is sent only while the window still exists. The delete that follows
             // ends the window whether or not the message already did, because the QPointer is
             // null once the window is gone.
             delete several.data();
         }});
    // The same window once its offer gave way to a newer one while every place was taken.
    windows.push_back(
        {QStringLiteral("filerecv-gaveway"),
         [] {
             constexpr int kSocket = 10;
             FileRecvFormShow(QStringLiteral("会議資料.pdf"), 1234567,
                              QStringLiteral("三時の会議の資料です。\r\n二枚目に地図があります。"), kSocket,
                              CataloguePeer(), CatalogueServices());
             // The handle is kept so that the widget can be found from it after the failure is
             // emitted. Unlike "filerecv", this entry closes through severalClose without sending
             // WM_FILEWINDOWCLOSE first.
             const HWND hWindow = FileRecvWindowList.WindowOf(kSocket);
             // As the engine tells it, through the main window's engine events.
             if (const std::unique_ptr<TMainForm>& main = CatalogueMainForm())
                 emit main->EngineEvents.FileRecvFailed(kSocket, TParvaneNetwork::FileRecvErrorGaveWay);
             several = qobject_cast<QWidget*>(WindowMessage::WindowOf(hWindow));
             return several.data();
         },
         severalClose});
    // Update, request, donation and global chat are each shown through the program's Show routine
    // and its global form, and ended by the matching Release. Of these, only global chat is handed
    // the services.
    windows.push_back({QStringLiteral("update"),
                       [] {
                           UpdateFormShow();
                           return static_cast<QWidget*>(UpdateForm);
                       },
                       [] { UpdateFormRelease(); }});
    windows.push_back({QStringLiteral("request"),
                       [] {
                           RequestFormShow();
                           return static_cast<QWidget*>(RequestForm);
                       },
                       [] { RequestFormRelease(); }});
    windows.push_back({QStringLiteral("donation"),
                       [] {
                           DonationFormShow();
                           return static_cast<QWidget*>(DonationForm);
                       },
                       [] { DonationFormRelease(); }});
    windows.push_back({QStringLiteral("globalchat"),
                       [] {
                           GlobalChatFormShow(CatalogueServices());
                           return static_cast<QWidget*>(GlobalChatForm);
                       },
                       [] { GlobalChatFormRelease(); }});
    windows.push_back({QStringLiteral("version"),
                       [] {
                           // Constructed directly, like the option dialogs, and kept in "dialog".
                           dialog = new TVersionForm();
                           dialog->show();
                           return dialog.data();
                       },
                       dialogClose});
    // The list is returned by value, but every call shares the statics "dialog" and "several" and
    // the main window slot.
    return windows;
}

} // namespace TestSupport
