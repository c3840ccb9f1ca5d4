// Writes the seed corpus of the fuzz targets with the engine's own writers: a
// peer engine whose datagrams are caught on their way to the socket makes every
// record of the protocol, plain and scrambled, in one piece and in fragments;
// the stream writer makes the file-offer headers; the log writer makes log files.
//   fuzz_seeds <folder>   writes <folder>/datagram/*, <folder>/filestream/* and <folder>/logread/*
#include "AnsiCodePage.h"
#include "DatagramFuzzer.h"
#include "FileStreamFuzzer.h"
#include "FileTransferStream.h"
#include "FuzzAccess.h"
#include "FuzzSupport.h"
#include "LogFile.h"
#include "LogReadFuzzer.h"
#include "SystemClock.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <vector>

using Access = TParvaneNetworkFuzzAccess;

namespace {

// The corpus root, set by main before any writer runs; Write puts each seed in a subfolder named
// after its fuzz target.
QString gOut;
// Counts the files written, for the summary line main prints at the end.
int gWritten = 0;

void Write(const char* target, const QString& name, const QByteArray& bytes)
{
    // mkpath runs on every call and leaves an existing folder as it is.
    const QString folder = gOut + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    // A failed open or a short write ends the process with status 1, so the summary line is
    // printed only when every seed reached the disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    ++gWritten;
}

// The peer at 198.18.0.3 (sender 2 of the datagram fuzzer), whose every datagram is kept.
class PeerEngine {
public:
    explicit PeerEngine(bool scrambled)
    {
        // The settings come before StartWithoutSockets and Login, so the engine logs in with the
        // discrimination, version, name and scrambling this peer is meant to have.
        FEngine.SetDiscrimination(DatagramFuzz::kDiscrimination);
        FEngine.SetVersion(2200);
        FEngine.SetHandleName(QStringLiteral("相手の名前"));
        FEngine.SetSecurity(scrambled);
        Access::StartWithoutSockets(FEngine, DatagramFuzz::kPeerMachine, {DatagramFuzz::SenderAddress(2)},
                                    [this](const QByteArray& datagram, quint32) {
                                        FDatagrams.push_back(datagram);
                                        return true;
                                    });
        FEngine.Login();
        // The constructor's own log-in datagrams are thrown away; a caller that wants them calls
        // Login again and takes them, as the datagram loop does.
        FDatagrams.clear();
    }
    TParvaneNetwork& Engine() { return FEngine; }
    // The datagrams sent since the last call.
    std::vector<QByteArray> Take()
    {
        std::vector<QByteArray> out;
        // The swap leaves the buffer empty, so each call returns only the datagrams of the steps
        // since the last call; that is how the seeds keep the log-in and the record apart.
        out.swap(FDatagrams);
        return out;
    }

private:
    // Declared before FEngine: members are built in declaration order and destroyed in reverse, so
    // the vector the hook fills outlives the engine.
    std::vector<QByteArray> FDatagrams;
    TParvaneNetwork FEngine;
};

// Each datagram becomes one delivery command from the given sender; the default of 2 is the fuzzer
// sender whose address the peer was started with.
QByteArray AsCommands(const std::vector<QByteArray>& datagrams, int sender = 2)
{
    QByteArray out;
    for (const QByteArray& d : datagrams)
        out += DatagramFuzz::DatagramCommand(sender, d);
    return out;
}

// One protocol record to seed: Name is the file name stem, Prefix holds fuzzer commands placed
// after the log-in and before the record, and Make drives the peer to send the record.
struct Record {
    const char* Name;
    QByteArray Prefix; // what the copy under test does first
    std::function<void(TParvaneNetwork&)> Make;
};

void WriteDatagramSeeds()
{
    using namespace DatagramFuzz;
    // The address of fuzzer sender 0, to which the peer sends every message and request below,
    // together with the shared discrimination.
    const QString here = SenderAddress(0);
    const QString dis = kDiscrimination;
    // 120 lines and then a tail with a backslash and a bar. It is long enough to go out in several
    // datagrams, which the overflow seed below relies on when it delivers only the first.
    const QString longText = QStringLiteral("長いメッセージ\r\n").repeated(120) + QStringLiteral("\\|終わり");
    const std::vector<Record> records = {
        {"login", {}, [](TParvaneNetwork& e) { e.Login(); }},
        {"login_ok", {}, [&](TParvaneNetwork&) {}},
        {"info_change",
         {},
         [](TParvaneNetwork& e) {
             e.SetAbsence(true);
             e.SetAbsenceTitle(QStringLiteral("外出中"));
             e.InformationUpdate();
         }},
        {"logout", {}, [](TParvaneNetwork& e) { e.Logout(); }},
        {"chat_message", Command(kOpUser, kChatLogin),
         [](TParvaneNetwork& e) {
             e.ChatLogin();
             e.ChatSend(QStringLiteral("チャットの行 <b>&amp;</b>"));
         }},
        {"message",
         {},
         [&](TParvaneNetwork& e) { e.MessageSend(QStringLiteral("こんにちは\r\n元気?"), here, dis, false); }},
        {"letter",
         {},
         [&](TParvaneNetwork& e) { e.MessageSend(QStringLiteral("封書です"), here, dis, true); }},
        {"long_message", {}, [&](TParvaneNetwork& e) { e.MessageSend(longText, here, dis, false); }},
        {"message_ok",
         {},
         [&](TParvaneNetwork& e) { Access::SendMessageOk(e, QStringLiteral(" 5 9123 4567"), here, dis); }},
        {"open_check",
         {},
         [&](TParvaneNetwork& e) { e.MessageOpen(QStringLiteral(" 5 9123 4567"), here, dis); }},
        {"huzai_check", Command(kOpUser, kToggleAbsence),
         [&](TParvaneNetwork& e) { e.AbsenceRequest(here, dis); }},
        {"huzai_message",
         {},
         [&](TParvaneNetwork& e) {
             Access::SendAbsenceMessage(e, QStringLiteral("席を外しています"), QStringLiteral("会議"), here,
                                        dis);
         }},
        {"menu_check", {}, [&](TParvaneNetwork& e) { e.MenuRequest(here, dis); }},
        {"menu_check_menu_on", Command(kOpUser, kToggleMenu),
         [&](TParvaneNetwork& e) { e.MenuRequest(here, dis); }},
        {"menu_nothing", {}, [&](TParvaneNetwork& e) { Access::SendMenuNothing(e, here, dis); }},
        {"input_select",
         {},
         [&](TParvaneNetwork& e) {
             e.InputSelect(QStringLiteral("選んでください"), QStringLiteral("はい\r\nいいえ"),
                           QStringLiteral("1"), QStringLiteral("SEL1"), here, dis);
         }},
        {"input_line",
         {},
         [&](TParvaneNetwork& e) {
             e.InputLine(QStringLiteral("合言葉"), QStringLiteral("初期値"), QStringLiteral("LINE1"), here,
                         dis, true);
         }},
        {"input_text",
         {},
         [&](TParvaneNetwork& e) {
             e.InputText(QStringLiteral("文章を入力"), QStringLiteral("TEXT1"), here, dis);
         }},
        {"input_return",
         {},
         [&](TParvaneNetwork& e) {
             e.InputReturn(QStringLiteral("SEL1"), QStringLiteral("はい"), here, dis);
         }},
        {"input_message",
         {},
         [&](TParvaneNetwork& e) { e.InputMessage(QStringLiteral("お知らせ"), here, dis); }},
    };

    for (bool scrambled : {false, true}) {
        const QString suffix = scrambled ? QStringLiteral("-scrambled") : QStringLiteral("-plain");
        for (const Record& record : records) {
            // A new peer for each record and mode, so each seed starts from a freshly started
            // engine rather than from the state the previous record left.
            PeerEngine peer(scrambled);
            // Most records need the copy under test to know the peer first.
            peer.Engine().Login();
            // These log-in datagrams open every seed of this record, except the nested one, which
            // sends them last.
            const std::vector<QByteArray> login = peer.Take();
            // The Make of login_ok does nothing: the loop sends that record through the seam
            // instead, with the same address and discrimination.
            if (QByteArray(record.Name) == "login_ok")
                Access::SendLoginOk(peer.Engine(), here, dis);
            else
                record.Make(peer.Engine());
            const std::vector<QByteArray> datagrams = peer.Take();
            const QString name = QLatin1String(record.Name) + suffix;
            // head is the log-in followed by the record's Prefix, such as the user command placed
            // before chat_message.
            const QByteArray head = AsCommands(login) + record.Prefix;

            // The plain seed: log-in, prefix, every datagram in order, then a loop-back command.
            Write("datagram", name, head + AsCommands(datagrams) + Command(kOpLoopBack, 0));
            // Fragments last to first, and twice: the repeat must be dropped.
            std::vector<QByteArray> reversed(datagrams.rbegin(), datagrams.rend());
            Write("datagram", name + QStringLiteral("-reversed-repeated"),
                  head + AsCommands(reversed) + AsCommands(datagrams));
            // The same record from a second sender, fragments interleaved.
            QByteArray interleaved = head;
            // Sender 5 sends, byte for byte, the same datagrams as sender 2, each right after it,
            // so the two copies must be put together separately, by sender.
            for (const QByteArray& d : datagrams)
                interleaved += DatagramCommand(2, d) + DatagramCommand(5, d);
            Write("datagram", name + QStringLiteral("-interleaved"), interleaved);
            // The record arrives inside the handler of the log-in, as through a nested loop.
            QByteArray nested;
            for (const QByteArray& d : datagrams)
                nested += DatagramCommand(2, d, true);
            // This variant has neither head nor prefix. Each record datagram is marked by the
            // third argument, and the log-in comes only after them.
            Write("datagram", name + QStringLiteral("-nested"), nested + AsCommands(login));
            // Handlers that log out, refresh or answer while the record is handled.
            for (int reaction : {kReactLogout, kReactRefresh, kReactMessageBack, kReactReadTable})
                Write("datagram", name + QStringLiteral("-reaction%1").arg(reaction),
                      Command(kOpUser, reaction) + head + AsCommands(datagrams));
        }
    }

    // A record left incomplete by 21 senders: the slots run out, then the purge frees them.
    {
        // Unscrambled, one long message; front() is only its first datagram.
        PeerEngine peer(false);
        peer.Engine().MessageSend(longText, here, dis, false);
        const std::vector<QByteArray> datagrams = peer.Take();
        QByteArray overflow;
        // Each of senders 2 to 23 sends that first datagram and nothing more. The time command
        // then comes before sender 2 delivers the whole record.
        for (int sender = 2; sender < 24; ++sender)
            overflow += DatagramCommand(sender, datagrams.front());
        overflow += Command(kOpTime, 12) + AsCommands(datagrams);
        Write("datagram", QStringLiteral("slots-overflow-and-purge"), overflow);
    }

    // The same text sent twice, the second one's fragments last to first: its later
    // fragments are the first one's byte for byte (unscrambled; each scrambled record
    // has an offset of its own), and it takes them once they are due. Short enough
    // that both fit within the longest input.
    {
        // 30 lines, far shorter than longText, so the log-in and both sendings fit in one input.
        const QString text = QStringLiteral("同じ文をもう一度\r\n").repeated(30);
        PeerEngine peer(false);
        peer.Engine().Login();
        const std::vector<QByteArray> login = peer.Take();
        peer.Engine().MessageSend(text, here, dis, false);
        const std::vector<QByteArray> first = peer.Take();
        // The same text sent a second time from the same engine; Take keeps its datagrams apart
        // from the first sending's.
        peer.Engine().MessageSend(text, here, dis, false);
        const std::vector<QByteArray> again = peer.Take();
        const std::vector<QByteArray> reversed(again.rbegin(), again.rend());
        // After the reversed second copy, a time command and a loop-back close the input.
        Write("datagram", QStringLiteral("long_message-sent-again-reversed"),
              AsCommands(login) + AsCommands(first) + AsCommands(reversed) + Command(kOpTime, 0) +
                  Command(kOpLoopBack, 0));
    }
}

QByteArray Offer(const QString& name, qint64 size, const QString& comment)
{
    // Sender handle, machine and discrimination are fixed, with the same discrimination as the
    // datagram seeds; only the file name, size and comment vary.
    FileTransferStream::FileOffer offer;
    offer.sHandleName = QStringLiteral("送り主");
    offer.sMachineName = QStringLiteral("PVHOST3");
    offer.sDiscrimination = DatagramFuzz::kDiscrimination;
    offer.sFileName = name;
    offer.iFileSize = size;
    offer.sComment = comment;
    // The header comes from the stream's own builder, so the seeds match its current format.
    return FileTransferStream::BuildOfferHeader(offer);
}

QByteArray Data(qsizetype size)
{
    // Deterministic filler: byte i is (i*7+3) mod 256, giving 3, 10, 17 for i = 0, 1, 2 and 6 for
    // i = 37 (262 mod 256), so every run writes the same bytes.
    QByteArray data(size, 0);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return data;
}

void WriteFileStreamSeeds()
{
    using namespace FileStreamFuzz;
    // The offer announces 5000 bytes, and data holds exactly that many.
    const QByteArray header = Offer(QStringLiteral("報告書.txt"), 5000, QStringLiteral("表の資料です"));
    const QByteArray data = Data(5000);
    const QByteArray close = Command(kOpClose, 0);
    // Two sends of 4096 and 904 bytes, which together make the offered 5000.
    const QByteArray pieces = PeerSends(data.left(4096)) + PeerSends(data.mid(4096));

    // Each answer is tried on the same offer, data and close; only the receiving side's scripted
    // answer changes.
    const struct {
        const char* Name;
        Answer TheAnswer;
    } answers[] = {
        {"accept", kAcceptOffered},
        {"refuse", kRefuse},
        {"missing-folder", kAcceptIntoMissingFolder},
        {"over-existing", kAcceptOverExisting},
        {"onto-folder", kAcceptOntoFolder},
        {"logout-while-asked", kLogoutWhileAsked},
        {"cancel-while-asked", kCancelWhileAsked},
        {"nested-read", kAcceptAfterNestedRead},
    };
    for (const auto& a : answers)
        Write("filestream", QStringLiteral("receive-") + QLatin1String(a.Name),
              Scene(false, a.TheAnswer) + PeerSends(header) + pieces + close);

    Write("filestream", QStringLiteral("receive-header-in-small-reads"),
          Scene(false, kAcceptOffered) + PeerSends(header, 1) + Command(kOpRead, 1) + Command(kOpRead, 0) +
              pieces + close);
    // The whole 5000 bytes follow the header in one read, and the pieces after them bring 5000
    // more than the offer.
    Write("filestream", QStringLiteral("receive-header-and-data-in-one-read"),
          Scene(false, kAcceptOffered) + PeerSends(header + data) + pieces + close);
    // 300 bytes beyond the offered 5000.
    Write("filestream", QStringLiteral("receive-more-than-offered"),
          Scene(false, kAcceptOffered) + PeerSends(header) + pieces + PeerSends(Data(300)) + close);
    // Only 2500 of the 5000 bytes arrive before the close.
    Write("filestream", QStringLiteral("receive-cut-short"),
          Scene(false, kAcceptOffered) + PeerSends(header) + PeerSends(data.left(2500)) + close);
    Write("filestream", QStringLiteral("receive-end-by-read"),
          Scene(false, kAcceptOffered) + PeerSends(header) + pieces + Command(kOpClose, 1));
    Write("filestream", QStringLiteral("receive-cancel-midway"),
          Scene(false, kAcceptOffered) + PeerSends(header) + PeerSends(data.left(1000)) +
              LocalCommand(kCancel, 0) + close);
    for (int parameter : {0, 1})
        Write("filestream", QStringLiteral("receive-react-in-progress-%1").arg(parameter),
              Scene(false, kAcceptOffered) + PeerSends(header) + LocalCommand(kReactInEvent, parameter) +
                  pieces + close);
    Write("filestream", QStringLiteral("receive-accept-line-fails"),
          Scene(false, kAcceptOffered) + LocalCommand(kNextSendFails, 0) + PeerSends(header) + pieces +
              close);
    // The smallest non-empty file: 1 byte offered and 1 byte sent.
    Write("filestream", QStringLiteral("receive-one-byte-file"),
          Scene(false, kAcceptOffered) + PeerSends(Offer(QStringLiteral("a"), 1, QString())) +
              PeerSends("x") + close);
    // A name whose backslash-separated ".." parts climb out of the folder; 10 bytes follow.
    Write("filestream", QStringLiteral("receive-unsafe-name"),
          Scene(false, kAcceptOffered) + PeerSends(Offer(QStringLiteral("..\\..\\evil"), 10, QString())) +
              PeerSends(Data(10)) + close);
    // An offer of 0 bytes, followed by the close with no data at all.
    Write("filestream", QStringLiteral("receive-size-zero"),
          Scene(false, kAcceptOffered) + PeerSends(Offer(QStringLiteral("empty"), 0, QString())) + close);

    const auto sendScene = [](int size) {
        // The sending scene is followed by the file size less one, in two bytes with the high byte
        // first: 5000 becomes 4999, bytes 0x13 and 0x87, and 9000 becomes bytes 0x23 and 0x27.
        return Scene(true, kAcceptOffered) + QByteArray(1, char((size - 1) >> 8)) +
               QByteArray(1, char(size - 1));
    };
    // Built from the same constants the stream itself uses, so these lines follow any change to
    // them.
    const QByteArray accept = PeerSends(FileTransferStream::kAcceptLine + FileTransferStream::kLineEnd);
    const QByteArray end = PeerSends(FileTransferStream::kEndLine + FileTransferStream::kLineEnd);
    Write("filestream", QStringLiteral("send-whole"),
          sendScene(5000) + LocalCommand(kConnected, 0) + accept + Command(kOpRoom, 0) + end + close);
    // 9000 bytes with sends blocked, then freed by room commands of differing sizes.
    Write("filestream", QStringLiteral("send-blocked-pieces"),
          sendScene(9000) + LocalCommand(kConnected, 0) + LocalCommand(kBlockSends, 1) + accept +
              Command(kOpRoom, 3) + Command(kOpRoom, 7) + Command(kOpRoom, 31) + end + close);
    // One byte over 4096, with the end line arriving before any room is given.
    Write("filestream", QStringLiteral("send-end-line-early"),
          sendScene(4097) + LocalCommand(kConnected, 0) + LocalCommand(kBlockSends, 0) + accept + end +
              Command(kOpRoom, 31) + close);
    for (int parameter : {0, 1}) {
        Write("filestream", QStringLiteral("send-react-in-start-%1").arg(parameter),
              sendScene(5000) + LocalCommand(kConnected, 0) + LocalCommand(kReactInEvent, parameter) +
                  accept + Command(kOpRoom, 0) + end + close);
        Write("filestream", QStringLiteral("send-react-in-progress-%1").arg(parameter),
              sendScene(9000) + LocalCommand(kConnected, 0) + accept +
                  LocalCommand(kReactInEvent, parameter) + Command(kOpRoom, 0) + end + close);
    }
    // The peer closes without ever accepting.
    Write("filestream", QStringLiteral("send-refused"), sendScene(10) + close);
    Write("filestream", QStringLiteral("send-connect-refused"), sendScene(10) + LocalCommand(kConnected, 1));
    Write("filestream", QStringLiteral("send-connect-error"), sendScene(10) + LocalCommand(kConnected, 3));
    // Cancelled locally right after the accept line, with no room ever given.
    Write("filestream", QStringLiteral("send-cancel"),
          sendScene(3000) + LocalCommand(kConnected, 0) + accept + LocalCommand(kCancel, 0));
    // Both replies come cut at odd points, one cut falling between CR and LF.
    Write("filestream", QStringLiteral("send-split-replies"),
          sendScene(100) + LocalCommand(kConnected, 0) + PeerSends("PVNFILESTA") + PeerSends("RT:OK\r") +
              PeerSends("\nPVNFILEEND:\r\n") + close);
}

// A new record's fields in the ANSI code page, then a log file.
QByteArray LogInput(int kind, const QString& from, const QString& to, const QString& text,
                    const QByteArray& file)
{
    // Laid out in the order the log fuzzer reads its input: the kind as one byte, then from, to
    // and text through Field, then the file's bytes to the end. The fields are encoded because the
    // fuzzer decodes each one from the code page.
    return QByteArray(1, static_cast<char>(kind)) + LogReadFuzz::Field(AnsiCodePage::Encode(from)) +
           LogReadFuzz::Field(AnsiCodePage::Encode(to)) + LogReadFuzz::Field(AnsiCodePage::Encode(text)) +
           file;
}

void WriteLogReadSeeds()
{
    // The fixed clock set in main, so every record in these seeds carries the same time.
    const QDateTime when = SystemClock::Now();
    const QString me = QStringLiteral("太郎");
    const QString you = QStringLiteral("花子");
    const QString all = QStringLiteral("(チャット全体)");
    QByteArray log;
    // The recipient field joins two names with a comma.
    log += LogRecordBytes(LogKindMessageSend, me, you + QStringLiteral(", 次郎"),
                          QStringLiteral("こんにちは"), when);
    // The text opens with empty lines, which the reader drops, and holds an empty line in the
    // middle.
    log +=
        LogRecordBytes(LogKindMessageRecv, you, me, QStringLiteral("\r\n\r\n一行目\r\n\r\n三行目\r\n"), when);
    // Escaped markup and a web address, for the table the fuzzer builds from the records.
    log += LogRecordBytes(LogKindChatSend, me, all,
                          QStringLiteral("a &lt;b&gt; &amp; c http://example.invalid/"), when);
    log += LogRecordBytes(LogKindChatRecv, you, all, QString(), when);
    // Kind 7 is passed as a raw number, next to the named kinds, with markup as its text.
    log += LogRecordBytes(7, QString(), QString(), QStringLiteral("<b>markup</b>"), when);
    const QString dashes(80, u'-');

    Write("logread", QStringLiteral("empty"), LogInput(0, me, you, QStringLiteral("hi"), QByteArray()));
    Write("logread", QStringLiteral("log"), LogInput(1, you, me, QStringLiteral("line\nline"), log));
    QByteArray lfOnly = log;
    // The same log with every CR LF made a bare LF, and below, a bare CR.
    lfOnly.replace("\r\n", "\n");
    Write("logread", QStringLiteral("log-lf"), LogInput(2, me, all, QStringLiteral("x"), lfOnly));
    QByteArray crOnly = log;
    crOnly.replace("\r\n", "\r");
    Write("logread", QStringLiteral("log-cr"), LogInput(3, you, all, QStringLiteral("y\rz"), crOnly));
    // The log cut at half its size, with an empty text for the new record.
    Write("logread", QStringLiteral("log-cut"), LogInput(0, me, you, QString(), log.left(log.size() / 2)));
    Write("logread", QStringLiteral("log-no-last-line-end"),
          LogInput(1, you, me, QStringLiteral("a"), log.chopped(2)));
    // Lines of 80 dashes appear both in the new record's text and in a record placed ahead of the
    // log.
    Write("logread", QStringLiteral("log-dash-text"),
          LogInput(
              0, me, you, QStringLiteral("above\r\n") + dashes + QStringLiteral("\r\nbelow"),
              LogRecordBytes(1, you, me, QStringLiteral("x\r\n") + dashes + QStringLiteral("\r\ny"), when) +
                  log));
    // Names holding CR LF and LF, which the fuzzer expects to read back as spaces.
    Write("logread", QStringLiteral("log-names-with-breaks"),
          LogInput(1, QStringLiteral("a\r\nb"), QStringLiteral("c\nd"), QStringLiteral("t"), log));
    Write("logread", QStringLiteral("log-short-lines"),
          LogInput(0, me, you, QStringLiteral("t"),
                   QByteArray("\x81\r\n\r\n\x81\xe1\r\n\x81\r\n\r\n\r\nx\r\n")));
    Write("logread", QStringLiteral("log-bad-bytes"),
          LogInput(1, you, me, QStringLiteral("t"), QByteArray("\xff\x80\xfd\x81\r\n\x82") + log));
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder; anything else ends with status 2 before any file is
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Initialised before any engine is built.
    Fuzz::Initialise();
    // Another day than the fuzzers' own clock, so no seed repeats a packet id of the copy under test.
    const QDateTime when(QDate(2012, 3, 4), QTime(15, 16, 17, 180));
    // The clock is fixed before any writer runs, so every time-dependent field is the same in each
    // seed and on every run.
    SystemClock::SetNowSource([when] { return when; });
    gOut = QString::fromLocal8Bit(argv[1]);
    WriteDatagramSeeds();
    WriteFileStreamSeeds();
    WriteLogReadSeeds();
    // Reached only when every Write succeeded, since a failed one exits the process.
    std::printf("%d seeds written to %s\n", gWritten, argv[1]);
    return 0;
}
