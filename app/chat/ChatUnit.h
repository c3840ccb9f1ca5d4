#pragma once

#include "CommonForm.h"
#include "OncePerTurn.h"
#include "Peer.h"
#include "WindowServices.h"

#include <QList>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TIEViewer;

// One line said in the chat room, by whom.
struct TChatLine {
    QString sMessage;
    TPeer peer;
};

// The chat room: the members in a tree, the conversation as HTML, and the input
// line with its byte counter. It exists at most once; closing it leaves the chat.
// It hears the room's events through the services' TEngineEvents.
class TChatForm : public TCommonForm {
    Q_OBJECT

public:
    explicit TChatForm(const TWindowServicesRef& services = {});
    ~TChatForm() override;

    // Member list upkeep; a member is its machine name and identifier.
    void UserAdd(const TPeer& peer, bool bAbsence);
    void UserDelete(const QString& sMachine, const QString& sDiscrimination);
    // The peer with its new handle name.
    void UserNameChange(const TPeer& peer);
    void UserAbsenceChange(const QString& sMachine, const QString& sDiscrimination, bool bAbsence);
    // The first node of the member; nullptr when it is not listed.
    QTreeWidgetItem* UserFind(const QString& sMachine, const QString& sDiscrimination) const;

    // Appends one line of HTML to the conversation and follows it when the view was at its end.
    void LineAppend(const QString& sHtml);
    void LinesAppend(const QStringList& html);
    // A line said: logged and rung now, shown when the loop comes round.
    void LineQueue(const TChatLine& line);
    // An event line of the program's own; the lines waiting go first.
    void EventLineAdd(const QString& sText);

    // The room's events: an event line, then the member list.
    void MemberLogin(const TPeer& peer, bool bAbsence);
    void MemberLogout(const TPeer& peer);
    // The peer with its new handle name.
    void MemberRename(const TPeer& peer, const QString& sBeforeHandle);
    void MemberAbsenceChange(const TPeer& peer, bool bAbsence);

    void btSendClick();
    void mmSendMessageChange();
    void tvUserDblClick();
    void pmUserListPopup();
    void pmUserListMessageClick();
    void pmUserListFileSendClick();
    void pmUserListAbsenceClick();

    QTreeWidget* tvUser = nullptr;
    QSplitter* Splitter1 = nullptr;
    TIEViewer* wbLog = nullptr;
    QLabel* laSendMessage = nullptr;
    QLineEdit* mmSendMessage = nullptr;
    QPushButton* btSend = nullptr;
    QPushButton* btLogout = nullptr;
    QMenu* pmUserList = nullptr;
    QAction* pmUserListMessage = nullptr;
    QAction* pmUserListFileSend = nullptr;
    QAction* pmUserListAbsence = nullptr;
    QMenu* pmBrowser = nullptr;
    QAction* pmBrowserAllSelect = nullptr;
    QAction* pmBrowserCopy = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool WriteSectionExtra(IniFile& ini) override;

private:
    void UserSort();
    // The log record and the sound of a line, as it comes.
    void LineHear(const TChatLine& line);
    // Shows the lines waiting, in one append to the view.
    void LinesShow();
    // The engine's own log-in (the user's lines and events).
    bool IsOwn(const TPeer& peer) const;

    TWindowServicesRef FServices;
    QList<TChatLine> FLinesWaiting;
    TOncePerTurn FLinesLater;
};

// The one chat window while it exists.
inline TChatForm* ChatForm = nullptr;

// Creates and shows the chat window or brings it forward; the chat command shows it checked.
void ChatFormShow(const TWindowServicesRef& services = {});
// Frees the chat window without asking (the main window's close and log-out).
void ChatFormRelease();
