// pvnpeer: one engine on a running event loop, driven over standard input
// and output, so that a test or any outside program can play a peer.
//
// Lines are TAB-separated fields; inside a field "\\", "\t", "\n" and "\r"
// stand for backslash, TAB, LF and CR. Texts are UTF-8, Booleans 1 and 0.
// Every command is answered by one line: "ok", "value V", "result V",
// "user F..." or "error REASON". Every event prints "event NAME PARAMS..."
// when it is raised, so events raised inside a call come before its answer.
//   set NAME VALUE        a read/write property
//   get NAME              any property; IPAddress in its text form
//   call OPERATION ARG... a public operation, arguments in their documented order
//   user INDEX            GetLoginUser
//   recv accept DIR       answer file offers by saving into DIR under the offered name
//   recv refuse           answer file offers by cancelling them (the default)
//   mute NAME             stop printing event NAME (a benchmark mutes the per-piece progress)
//   quit                  end the service and exit (end of input does the same)
#include "ParvaneNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Backslash is doubled before anything else is escaped, so a literal backslash followed by "t"
// leaves as "\\t" and Unescape gives back the backslash and the "t", not a TAB.
QString Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses Escape on one field that has already been split at TABs. A lone backslash at the very
// end is kept as it is, and an unknown escape such as "\x" gives just "x". For example, the six
// characters a\tb\\c become a, TAB, b, backslash, c.
QString Unescape(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The end-of-field test comes first, so field[++i] below never reads past the last
        // character.
        if (field[i] != u'\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const QChar next = field[++i];
        switch (next.unicode()) {
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += next;
        }
    }
    return out;
}

// A value printed in a line: texts escaped, numbers in decimal, Booleans 1 and 0.
QString Field(const QString& v)
{
    // Field's overloads are picked by static type, so an engine value can be printed only if its
    // type is QString, bool, int or qint64.
    return Escape(v);
}
QString Field(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}
QString Field(int v)
{
    return QString::number(v);
}
QString Field(qint64 v)
{
    return QString::number(v);
}

void PrintLine(const QStringList& fields)
{
    // Fields are joined with TAB and ended with LF before UTF-8 encoding, so a field's own TABs
    // and LFs must already be escaped.
    const QByteArray line = (fields.join(u'\t') + u'\n').toUtf8();
    qsizetype done = 0;
    // write() may take only part of the line, so the loop resends the rest. The line goes straight
    // to the descriptor with no stdio buffer, so a reader sees each answer or event as soon as it
    // is written.
    while (done < line.size()) {
        const ssize_t n =
            write(STDOUT_FILENO, line.constData() + done, static_cast<size_t>(line.size() - done));
        // On an error or a zero-byte write the rest of the line is dropped without notice, and
        // nothing is retried.
        if (n <= 0)
            return;
        done += n;
    }
}

std::set<std::string>& MutedEvents()
{
    // Created on first use and filled only by the "mute" command. Nothing ever removes a name from
    // it.
    static std::set<std::string> muted;
    return muted;
}

template <class... A> void PrintEvent(const char* name, const A&... values)
{
    // The empty check skips the lookup in the usual case where nothing is muted. A muted name is
    // matched exactly, including case.
    if (!MutedEvents().empty() && MutedEvents().count(name) != 0)
        return;
    // Each value passes through the Field overload for its type, so for example (int 3, bool true)
    // prints as "3" and "1".
    PrintLine(QStringList{QStringLiteral("event"), QString::fromLatin1(name), Field(values)...});
}

bool ToBool(const QString& s)
{
    // Only the exact text "1" is true. "true", "2" or an empty field all count as false.
    return s == QStringLiteral("1");
}

QString IPListText(const QStringList& list)
{
    // Each address gets a CRLF after it, the last one included, so {"a","b"} becomes "a\r\nb\r\n"
    // and an empty list gives an empty text. After escaping, this prints as a single field.
    QString text;
    for (const QString& a : list)
        text += a + QStringLiteral("\r\n");
    return text;
}

using Args = QStringList;

struct Property {
    // Returns the text to print after "value", already escaped.
    std::function<QString(TParvaneNetwork&)> Get;
    std::function<void(TParvaneNetwork&, const QString&)> Set; // empty: read-only
};

struct Operation {
    // The number of arguments after the operation's name; Call checks it against this before
    // running the operation, so the lambdas may index a[0] up to a[Arity-1] without further
    // checks.
    int Arity;
    // Returns the text to print after "result". An operation with no return value gives an empty
    // text.
    std::function<QString(TParvaneNetwork&, const Args&)> Call;
};

// T is deduced from the getter's return type. The getter compiles only if a Field overload takes
// T.
template <class T> std::function<QString(TParvaneNetwork&)> Getter(T (TParvaneNetwork::*get)() const)
{
    return [get](TParvaneNetwork& e) { return Field((e.*get)()); };
}

std::function<void(TParvaneNetwork&, const QString&)> TextSetter(void (TParvaneNetwork::*set)(const QString&))
{
    return [set](TParvaneNetwork& e, const QString& v) { (e.*set)(v); };
}
std::function<void(TParvaneNetwork&, const QString&)> IntSetter(void (TParvaneNetwork::*set)(int))
{
    // toInt() gives 0 for text that is not a number, so "set PortNo abc" sets 0 and is still
    // answered "ok".
    return [set](TParvaneNetwork& e, const QString& v) { (e.*set)(v.toInt()); };
}
std::function<void(TParvaneNetwork&, const QString&)> BoolSetter(void (TParvaneNetwork::*set)(bool))
{
    return [set](TParvaneNetwork& e, const QString& v) { (e.*set)(ToBool(v)); };
}

const std::map<QString, Property>& Properties()
{
    using E = TParvaneNetwork;
    // Built once, on first call. Lookups by name are exact and case-sensitive. An entry with an
    // empty Set is refused by "set" as read-only.
    static const std::map<QString, Property> table = {
        {"Handle", {[](E& e) { return QString::number(e.Handle()); }, {}}},
        {"Discrimination", {Getter(&E::Discrimination), TextSetter(&E::SetDiscrimination)}},
        {"Version", {Getter(&E::Version), IntSetter(&E::SetVersion)}},
        {"SocketNo", {Getter(&E::SocketNo), {}}},
        {"FTPSocketNo", {Getter(&E::FTPSocketNo), {}}},
        {"PortNo", {Getter(&E::PortNo), IntSetter(&E::SetPortNo)}},
        {"FTPPortNo", {Getter(&E::FTPPortNo), IntSetter(&E::SetFTPPortNo)}},
        {"FTPSendByte", {Getter(&E::FTPSendByte), IntSetter(&E::SetFTPSendByte)}},
        {"FTPRecvByte", {Getter(&E::FTPRecvByte), IntSetter(&E::SetFTPRecvByte)}},
        {"BroadcastIP", {Getter(&E::BroadcastIP), TextSetter(&E::SetBroadcastIP)}},
        {"Security", {Getter(&E::Security), BoolSetter(&E::SetSecurity)}},
        {"MachineName", {Getter(&E::MachineName), {}}},
        {"HandleName", {Getter(&E::HandleName), TextSetter(&E::SetHandleName)}},
        {"Absence", {Getter(&E::Absence), BoolSetter(&E::SetAbsence)}},
        {"AbsenceTitle", {Getter(&E::AbsenceTitle), TextSetter(&E::SetAbsenceTitle)}},
        {"AbsenceMessage", {Getter(&E::AbsenceMessage), TextSetter(&E::SetAbsenceMessage)}},
        {"Menu", {Getter(&E::Menu), BoolSetter(&E::SetMenu)}},
        {"Chat", {Getter(&E::Chat), {}}},
        {"LoginStates", {Getter(&E::LoginStates), {}}},
        {"LoginCount", {Getter(&E::LoginCount), {}}},
        {"IPAddress", {[](E& e) { return Field(IPListText(e.IPAddress())); }, {}}},
    };
    return table;
}

// The public operations; a new one is one line here.
const std::map<QString, Operation>& Operations()
{
    using E = TParvaneNetwork;
    // Turns a Boolean result into "1" or "0". The table copies it into each lambda that captures
    // it.
    auto b = [](bool v) { return Field(v); };
    static const std::map<QString, Operation> table = {
        {"ServiceStart", {0, [b](E& e, const Args&) { return b(e.ServiceStart()); }}},
        {"ServiceEnd",
         {0,
          [](E& e, const Args&) {
              // ServiceEnd returns nothing here, so the answer is "result" followed by an empty
              // field.
              e.ServiceEnd();
              return QString();
          }}},
        {"Login", {0, [b](E& e, const Args&) { return b(e.Login()); }}},
        {"Logout", {0, [b](E& e, const Args&) { return b(e.Logout()); }}},
        {"InformationUpdate", {0, [b](E& e, const Args&) { return b(e.InformationUpdate()); }}},
        {"InformationReflesh", {0, [b](E& e, const Args&) { return b(e.InformationReflesh()); }}},
        {"ChatLogin", {0, [b](E& e, const Args&) { return b(e.ChatLogin()); }}},
        {"ChatLogout", {0, [b](E& e, const Args&) { return b(e.ChatLogout()); }}},
        {"ChatSend", {1, [](E& e, const Args& a) { return Field(e.ChatSend(a[0])); }}},
        {"MessageSend",
         {4, [](E& e, const Args& a) { return Field(e.MessageSend(a[0], a[1], a[2], ToBool(a[3]))); }}},
        {"MessageOpen", {3, [b](E& e, const Args& a) { return b(e.MessageOpen(a[0], a[1], a[2])); }}},
        {"AbsenceRequest", {2, [b](E& e, const Args& a) { return b(e.AbsenceRequest(a[0], a[1])); }}},
        {"MenuRequest", {2, [b](E& e, const Args& a) { return b(e.MenuRequest(a[0], a[1])); }}},
        {"InputSelect",
         {6, [b](E& e, const Args& a) { return b(e.InputSelect(a[0], a[1], a[2], a[3], a[4], a[5])); }}},
        {"InputLine",
         {6,
          [b](E& e, const Args& a) { return b(e.InputLine(a[0], a[1], a[2], a[3], a[4], ToBool(a[5]))); }}},
        {"InputText", {4, [b](E& e, const Args& a) { return b(e.InputText(a[0], a[1], a[2], a[3])); }}},
        {"InputReturn", {4, [b](E& e, const Args& a) { return b(e.InputReturn(a[0], a[1], a[2], a[3])); }}},
        {"InputMessage", {3, [b](E& e, const Args& a) { return b(e.InputMessage(a[0], a[1], a[2])); }}},
        {"FileSend", {4, [](E& e, const Args& a) { return Field(e.FileSend(a[0], a[1], a[2], a[3])); }}},
        {"FileSendCancel", {1, [b](E& e, const Args& a) { return b(e.FileSendCancel(a[0].toInt())); }}},
        {"FileRecvCancel", {1, [b](E& e, const Args& a) { return b(e.FileRecvCancel(a[0].toInt())); }}},
        {"StringSplit",
         {2,
          [](E&, const Args& a) {
              // The conversion to uint8_t wraps, so "300" becomes 44 and a non-number becomes 0.
              // The static operations do not touch the engine argument.
              return Field(E::StringSplit(a[0], static_cast<std::uint8_t>(a[1].toInt())));
          }}},
        {"StringToPassword", {1, [](E&, const Args& a) { return Field(E::StringToPassword(a[0])); }}},
        {"PasswordToString", {1, [](E&, const Args& a) { return Field(E::PasswordToString(a[0])); }}},
        {"DomainToIPAddress", {1, [](E&, const Args& a) { return Field(E::DomainToIPAddress(a[0])); }}},
    };
    return table;
}

class Peer {
public:
    Peer()
    {
        // The engine's handlers are set before the input notifier exists. Commands are read only
        // once main runs the event loop.
        BindEvents();
        FInput = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        // The lambda captures this. FInput is declared after E, so it is destroyed first, and the
        // notifier never outlives the Peer it calls.
        QObject::connect(FInput.get(), &QSocketNotifier::activated, [this] { ReadInput(); });
    }

private:
    void BindEvents()
    {
        using S = const QString&;
        using P = const TPVNPeer&;
        // The printed fields keep the order the scripts read: an info change leads with the machine.
        E.OnLogin = [](TParvaneNetwork*, const TPVNProfile& f, S ip) {
            // OnLogin leads with the handle name, while OnInfoChange below leads with the machine
            // name. Scripts rely on each order.
            const TPVNPeer& p = f.Peer;
            PrintEvent("OnLogin", p.HandleName, p.MachineName, ip, p.Discrimination, f.Version, f.Absence,
                       f.AbsenceTitle, f.Menu, f.Chat, f.FTPPort);
        };
        E.OnLogout = [](TParvaneNetwork*, P p, S ip) {
            PrintEvent("OnLogout", p.HandleName, p.MachineName, ip, p.Discrimination);
        };
        E.OnInfoChange = [](TParvaneNetwork*, const TPVNProfile& f, S ip) {
            const TPVNPeer& p = f.Peer;
            PrintEvent("OnInfoChange", p.MachineName, p.HandleName, ip, p.Discrimination, f.Version,
                       f.Absence, f.AbsenceTitle, f.Menu, f.Chat, f.FTPPort);
        };
        E.OnMessage = [](TParvaneNetwork*, S msg, S id, bool letter, P p, S time) {
            PrintEvent("OnMessage", msg, id, letter, p.HandleName, p.MachineName, p.Discrimination, time);
        };
        E.OnMessageOk = [](TParvaneNetwork*, S id, P p) {
            PrintEvent("OnMessageOk", id, p.HandleName, p.MachineName, p.Discrimination);
        };
        E.OnMessageOpen = [](TParvaneNetwork*, S id, P p) {
            PrintEvent("OnMessageOpen", id, p.HandleName, p.MachineName, p.Discrimination);
        };
        E.OnAbsenceMessage = [](TParvaneNetwork*, S msg, P p, S time) {
            PrintEvent("OnAbsenceMessage", msg, p.HandleName, p.MachineName, p.Discrimination, time);
        };
        E.OnMenuRequest = [](TParvaneNetwork*, P p) {
            PrintEvent("OnMenuRequest", p.HandleName, p.MachineName, p.Discrimination);
        };
        E.OnMenuNothing = [](TParvaneNetwork*, P p) {
            PrintEvent("OnMenuNothing", p.HandleName, p.MachineName, p.Discrimination);
        };
        E.OnInputSelect = [](TParvaneNetwork*, S msg, S list, S ret, S sel, P p) {
            PrintEvent("OnInputSelect", msg, list, ret, sel, p.HandleName, p.MachineName, p.Discrimination);
        };
        E.OnInputLine = [](TParvaneNetwork*, S msg, S line, S ld, P p, bool password) {
            PrintEvent("OnInputLine", msg, line, ld, p.HandleName, p.MachineName, p.Discrimination, password);
        };
        E.OnInputText = [](TParvaneNetwork*, S msg, S td, P p) {
            PrintEvent("OnInputText", msg, td, p.HandleName, p.MachineName, p.Discrimination);
        };
        E.OnInputReturn = [](TParvaneNetwork*, S id, S ret, P p) {
            PrintEvent("OnInputReturn", id, ret, p.HandleName, p.MachineName, p.Discrimination);
        };
        E.OnInputMessage = [](TParvaneNetwork*, S msg, P p, S time) {
            PrintEvent("OnInputMessage", msg, p.HandleName, p.MachineName, p.Discrimination, time);
        };
        E.OnChatMessage = [](TParvaneNetwork*, S msg, S id, P p, S time) {
            PrintEvent("OnChatMessage", msg, id, p.HandleName, p.MachineName, p.Discrimination, time);
        };
        E.OnFileSendSocketChange = [](TParvaneNetwork*, int before, int after) {
            PrintEvent("OnFileSendSocketChange", before, after);
        };
        E.OnFileSendStart = [](TParvaneNetwork*, int s, P p, S f) {
            PrintEvent("OnFileSendStart", s, p.HandleName, p.MachineName, p.Discrimination, f);
        };
        E.OnFileSending = [](TParvaneNetwork*, int s, P p, S f, qint64 sent, qint64 size) {
            PrintEvent("OnFileSending", s, p.HandleName, p.MachineName, p.Discrimination, f, sent, size);
        };
        E.OnFileSendEnd = [](TParvaneNetwork*, int s, P p, S f) {
            PrintEvent("OnFileSendEnd", s, p.HandleName, p.MachineName, p.Discrimination, f);
        };
        // The only handler that writes back: f and cancel are references the engine reads once
        // this returns.
        E.OnFileRecvStart = [this](TParvaneNetwork*, int s, P p, QString& f, qint64 size, S comment,
                                   bool& cancel) {
            // The event is printed before the decision, so the printed cancel is the value the
            // engine passed in, not the answer.
            PrintEvent("OnFileRecvStart", s, p.HandleName, p.MachineName, p.Discrimination, f, size, comment,
                       cancel);
            // An empty directory means "refuse", the default. Otherwise the offered name is placed
            // under the directory without checking that the directory exists.
            if (FAcceptDirectory.isEmpty())
                cancel = true;
            else
                f = QDir(FAcceptDirectory).filePath(f);
        };
        E.OnFileRecving = [](TParvaneNetwork*, int s, P p, S f, qint64 got, qint64 size) {
            PrintEvent("OnFileRecving", s, p.HandleName, p.MachineName, p.Discrimination, f, got, size);
        };
        E.OnIPAddressChange = [](TParvaneNetwork*) { PrintEvent("OnIPAddressChange"); };
        E.OnFileRecvEnd = [](TParvaneNetwork*, int s, P p, S f) {
            PrintEvent("OnFileRecvEnd", s, p.HandleName, p.MachineName, p.Discrimination, f);
        };
        E.OnErrorSend = [](TParvaneNetwork*, S msg, S id, S machine, S discrimination) {
            PrintEvent("OnErrorSend", msg, id, machine, discrimination);
        };
        E.OnErrorRecvOverflow = [](TParvaneNetwork*) { PrintEvent("OnErrorRecvOverflow"); };
        E.OnErrorFileRecvOverflow = [](TParvaneNetwork*) { PrintEvent("OnErrorFileRecvOverflow"); };
        E.OnErrorFileSend = [](TParvaneNetwork*, int s, P p, S f, int error) {
            PrintEvent("OnErrorFileSend", s, p.HandleName, p.MachineName, p.Discrimination, f, error);
        };
        E.OnErrorFileRecv = [](TParvaneNetwork*, int s, P p, S f, int error) {
            PrintEvent("OnErrorFileRecv", s, p.HandleName, p.MachineName, p.Discrimination, f, error);
        };
    }

    void ReadInput()
    {
        char buffer[65536];
        // A read gives at most 64 KiB. A result of zero (end of input) or a negative one (error)
        // ends the peer the same way "quit" does.
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            Quit();
            return;
        }
        // Bytes after the last LF stay in FPending. For example, "get Version\nset Po" runs the
        // get, and "set Po" waits for the next read.
        FPending.append(buffer, n);
        qsizetype end;
        while ((end = FPending.indexOf('\n')) >= 0) {
            QByteArray line = FPending.left(end);
            FPending.remove(0, end + 1);
            // A CR left from a CRLF ending is dropped, so CRLF input works too.
            if (line.endsWith('\r'))
                line.chop(1);
            // Empty lines are skipped and get no answer line at all.
            if (!line.isEmpty())
                Command(QString::fromUtf8(line));
            // Stops at once after "quit", so any commands left in the same chunk are never run.
            if (FQuitting)
                return;
        }
    }

    void Command(const QString& line)
    {
        QStringList f;
        // The line is split at real TABs before escapes are undone, so an escaped "\t" stays
        // inside its field.
        for (const QString& raw : line.split(u'\t'))
            f.append(Unescape(raw));
        const QString verb = f.value(0);
        const Args args = f.mid(1);
        if (verb == QStringLiteral("set"))
            return Set(args);
        if (verb == QStringLiteral("get"))
            return Get(args);
        if (verb == QStringLiteral("call"))
            return Call(args);
        if (verb == QStringLiteral("user"))
            return User(args);
        if (verb == QStringLiteral("recv"))
            return Recv(args);
        // "mute" with a missing or extra name falls through to "unknown command".
        if (verb == QStringLiteral("mute") && args.size() == 1) {
            MutedEvents().insert(args[0].toStdString());
            return PrintLine({QStringLiteral("ok")});
        }
        // Extra fields after "quit" are ignored.
        if (verb == QStringLiteral("quit"))
            return Quit();
        PrintLine({QStringLiteral("error"), QStringLiteral("unknown command")});
    }

    void Set(const Args& a)
    {
        // value(0) gives an empty text when there are no arguments, so find() is always safe to
        // call. A wrong argument count and an unknown name both answer "unknown property".
        auto p = Properties().find(a.value(0));
        if (a.size() != 2 || p == Properties().end())
            return PrintLine({QStringLiteral("error"), QStringLiteral("unknown property")});
        if (!p->second.Set)
            return PrintLine({QStringLiteral("error"), QStringLiteral("read-only property")});
        p->second.Set(E, a[1]);
        PrintLine({QStringLiteral("ok")});
    }

    void Get(const Args& a)
    {
        auto p = Properties().find(a.value(0));
        if (a.size() != 1 || p == Properties().end())
            return PrintLine({QStringLiteral("error"), QStringLiteral("unknown property")});
        PrintLine({QStringLiteral("value"), p->second.Get(E)});
    }

    void Call(const Args& a)
    {
        auto op = Operations().find(a.value(0));
        if (op == Operations().end())
            return PrintLine({QStringLiteral("error"), QStringLiteral("unknown operation")});
        // The operation's name counts in a.size(), so "call MessageSend m i t 1" has five fields
        // and four arguments, which matches Arity 4.
        if (a.size() - 1 != op->second.Arity)
            return PrintLine({QStringLiteral("error"), QStringLiteral("wrong number of arguments")});
        // Events the operation raises are printed during this call, so they come before the
        // "result" line.
        const QString result = op->second.Call(E, a.mid(1));
        PrintLine({QStringLiteral("result"), result});
    }

    void User(const Args& a)
    {
        bool ok = false;
        // A non-number index is refused here. The range is not checked and the index is passed as
        // it is to GetLoginUser.
        const int index = a.value(0).toInt(&ok);
        if (a.size() != 1 || !ok)
            return PrintLine({QStringLiteral("error"), QStringLiteral("index")});
        const TPVN_LoginUserInformation entry = E.GetLoginUser(index);
        const TPVNProfile& u = entry.Profile;
        // The fields follow OnLogin's order, with the address list turned into CRLF-ended text
        // first.
        PrintLine({QStringLiteral("user"), Field(u.Peer.HandleName), Field(u.Peer.MachineName),
                   Field(IPListText(entry.IPAddress)), Field(u.Peer.Discrimination), Field(u.Version),
                   Field(u.Absence), Field(u.AbsenceTitle), Field(u.Menu), Field(u.Chat), Field(u.FTPPort)});
    }

    void Recv(const Args& a)
    {
        // The directory is only stored here. It is not created or checked until a file offer uses
        // it.
        if (a.size() == 2 && a[0] == QStringLiteral("accept") && !a[1].isEmpty()) {
            FAcceptDirectory = a[1];
        } else if (a.size() == 1 && a[0] == QStringLiteral("refuse")) {
            FAcceptDirectory.clear();
        } else {
            return PrintLine({QStringLiteral("error"), QStringLiteral("recv accept DIR or recv refuse")});
        }
        PrintLine({QStringLiteral("ok")});
    }

    void Quit()
    {
        // Guards against running twice, for example after "quit" when end of input follows before
        // the loop exits.
        if (FQuitting)
            return;
        FQuitting = true;
        // Stops further reads, so end of input can't trigger another Quit.
        FInput->setEnabled(false);
        // Events raised while the service ends are printed before the final "ok".
        E.ServiceEnd();
        PrintLine({QStringLiteral("ok")});
        // exit() only asks the loop to stop, so app.exec() in main returns 0 after this handler
        // has returned.
        QCoreApplication::exit(0);
    }

    // The one engine every command and event goes through.
    TParvaneNetwork E;
    std::unique_ptr<QSocketNotifier> FInput;
    // Input bytes received but not yet ended by an LF.
    QByteArray FPending;
    // Empty means file offers are refused; otherwise they are saved under this directory.
    QString FAcceptDirectory;
    bool FQuitting = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Constructed after the application, which the socket notifier needs, and destroyed before it.
    Peer peer;
    return app.exec();
}
