// File transfer between two engines: one in this process in host 1, the other
// a pvnpeer process in host 2, both logged in and listing each other.
#include "LanSuite.h"
#include "ParvaneNetwork.h"
#include "PeerProcess.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using TestSupport::PeerProcess;

namespace {

using TestSupport::WaitUntil;

// A large file between two engines takes its time.
constexpr int kTransferWaitMs = 10000;

// Seeding with the size makes the content repeatable: every run of the 4097-byte case sends the
// same bytes, so a failure can be reproduced.
QByteArray RandomContent(qsizetype n)
{
    // Uninitialized skips zero-filling; the loop below writes every byte anyway.
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(n));
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(generator.bounded(256));
    return bytes;
}

// True only if the file opens and every byte is written. An empty array writes 0 of 0 bytes and
// still succeeds, which the empty-file test relies on.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>" rather than as empty, so a file that never
    // arrived does not match content that happens to be empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Two hosts: this process's engine works in host index 0, and the pvnpeer process runs in host
// index 1. Here is the engine's folder and There is the peer's.
class EngineAndPeer : public TestSupport::LanSuite<2> {
protected:
    // The handlers are bound before ServiceStart so no event goes unrecorded. Both sides must list
    // two log-ins before a test begins, and ForgetEvents then clears the peer's log-in events so
    // PeerEvent only sees transfer events.
    void SetUp() override
    {
        ASSERT_TRUE(LanReady());
        ASSERT_TRUE(Here.isValid() && There.isValid());
        ASSERT_TRUE(EnterHost(0));
        Engine = std::make_unique<TParvaneNetwork>();
        Engine->SetDiscrimination("Parvane2");
        Engine->SetVersion(2200);
        Engine->OnFileSending = [this](TParvaneNetwork*, int, const TPVNPeer&, const QString&, qint64 sent,
                                       qint64) {
            // Progress gathers sending and receiving counts alike, in the order they come.
            // OnProgress lets a test act in the middle of a transfer.
            Progress.push_back(sent);
            if (OnProgress)
                OnProgress(sent);
        };
        Engine->OnFileRecving = [this](TParvaneNetwork*, int, const TPVNPeer&, const QString&, qint64 got,
                                       qint64) { Progress.push_back(got); };
        Engine->OnFileSendEnd = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString&) {
            Ends.push_back(s);
        };
        // Receive ends and receive errors share the send handlers, so Ends and Errors hold
        // transfer ids from both directions.
        Engine->OnFileRecvEnd = Engine->OnFileSendEnd;
        Engine->OnErrorFileSend = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString&, int e) {
            Errors.push_back({s, e});
        };
        Engine->OnErrorFileRecv = Engine->OnErrorFileSend;
        // The cancel flag is left alone, so every offer to this engine is accepted. The offered
        // name is replaced by a path inside Here, and that path is where the file is written.
        Engine->OnFileRecvStart = [this](TParvaneNetwork*, int, const TPVNPeer& p, QString& name, qint64 size,
                                         const QString& comment, bool&) {
            OfferedBy = p.HandleName;
            OfferedSize = size;
            OfferedComment = comment;
            name = QDir(Here.path()).filePath(name);
        };
        ASSERT_TRUE(Engine->ServiceStart());
        Engine->SetHandleName("太郎");

        ASSERT_TRUE(Peer.StartLoggedIn(*FLan, 1, "花子"));
        ASSERT_TRUE(Engine->Login());
        ASSERT_TRUE(WaitUntil([this] { return Engine->LoginCount() == 2; }, kTransferWaitMs));
        ASSERT_TRUE(WaitUntil([this] { return Peer.Get("LoginCount") == "2"; }, kTransferWaitMs));
        Peer.ForgetEvents();
    }

    void TearDown() override
    {
        // The engine is destroyed while the thread is still in host 0, before LeaveHost.
        Engine.reset();
        LeaveHost();
    }

    // The peer's next event of that name, the engine here running meanwhile.
    std::optional<QStringList> PeerEvent(const QString& name, int ms = 15000)
    {
        // WaitEvent is polled with a zero wait so each call returns at once, and WaitUntil keeps
        // control between polls. The result is empty if no such event comes within ms.
        std::optional<QStringList> event;
        WaitUntil(
            [&] {
                event = Peer.WaitEvent(name, 0);
                return event.has_value();
            },
            ms);
        return event;
    }

    QTemporaryDir Here;
    QTemporaryDir There;
    std::unique_ptr<TParvaneNetwork> Engine;
    PeerProcess Peer;
    std::vector<qint64> Progress;
    std::vector<int> Ends;
    std::vector<std::pair<int, int>> Errors;
    std::function<void(qint64)> OnProgress;
    QString OfferedBy;
    QString OfferedComment;
    qint64 OfferedSize = 0;
};

class SentToPeer : public EngineAndPeer, public testing::WithParamInterface<qint64> {};

TEST_P(SentToPeer, ArrivesByteIdentical)
{
    const qint64 size = GetParam();
    const QByteArray content = RandomContent(size);
    const QString path = QDir(Here.path()).filePath("写真.jpg");
    ASSERT_TRUE(Write(path, content));
    // The peer is told to accept offers into its folder before anything is sent.
    ASSERT_EQ(Peer.Command({"recv", "accept", There.path()}), QStringList{"ok"});

    // The receiver is named by machine name here. The other tests give its address.
    const int id = Engine->FileSend(path, "どうぞ", FLan->MachineName(1), "Parvane2");
    ASSERT_GT(id, 0);
    // The fields of the offer are in the order given by the comment below. mid(1) drops the socket
    // field, whose value is not predictable.
    auto offer = PeerEvent("OnFileRecvStart");
    ASSERT_TRUE(offer);
    // Socket, handle, machine, identifier, name, size, comment, cancel.
    EXPECT_EQ(offer->mid(1),
              (QStringList{"太郎", "PVHOST1", "Parvane2", "写真.jpg", QString::number(size), "どうぞ", "0"}));
    auto end = PeerEvent("OnFileRecvEnd");
    ASSERT_TRUE(end);
    // Field 4 of the peer's end event is the path the file was saved under.
    EXPECT_EQ(end->value(4), QDir(There.path()).filePath("写真.jpg"));
    // The peer may report its end before the engine reports its own, so the engine's end is waited
    // for separately.
    ASSERT_TRUE(WaitUntil([this] { return !Ends.empty(); }, kTransferWaitMs));
    EXPECT_EQ(Ends, std::vector<int>{id});
    EXPECT_TRUE(Errors.empty());
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(Read(QDir(There.path()).filePath("写真.jpg")) == content);
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.back(), size);
    // The engine sends pieces of at most 4096 bytes: 4097 bytes go as 4096 and then 1, which gives
    // progress counts of 4096 and 4097.
    if (size == 4097) {
        EXPECT_EQ(Progress, (std::vector<qint64>{4096, 4097}));
    }
}

// The sizes cover one byte, exactly one piece, one byte past a piece, and a file of many pieces.
INSTANTIATE_TEST_SUITE_P(EngineAndPeer, SentToPeer, testing::Values<qint64>(1, 4096, 4097, 5 * 1024 * 1024),
                         [](const testing::TestParamInfo<qint64>& info) {
                             return "Bytes" + std::to_string(info.param);
                         });

TEST_F(EngineAndPeer, ReceivedFromPeerByteIdentical)
{
    const QByteArray content = RandomContent(3 * 1024 * 1024 + 5);
    const QString path = QDir(There.path()).filePath("資料.pdf");
    ASSERT_TRUE(Write(path, content));
    // The peer sends to the engine's address. The offer goes through OnFileRecvStart, so the file
    // lands in Here.
    const QString id = Peer.Call("FileSend", {path, "読んでね", FLan->Address(0), "Parvane2"});
    ASSERT_NE(id, "0");
    ASSERT_TRUE(PeerEvent("OnFileSendEnd"));
    ASSERT_TRUE(WaitUntil([this] { return !Ends.empty(); }, kTransferWaitMs));
    EXPECT_EQ(OfferedBy, "花子");
    EXPECT_EQ(OfferedSize, content.size());
    EXPECT_EQ(OfferedComment, "読んでね");
    EXPECT_TRUE(Read(QDir(Here.path()).filePath("資料.pdf")) == content);
    // The last progress count is the receiving one and must equal the whole size.
    EXPECT_EQ(Progress.back(), content.size());
}

TEST_F(EngineAndPeer, EmptyFileIsRefusedSilentlyByTheReceiver)
{
    const QString path = QDir(Here.path()).filePath("empty.txt");
    ASSERT_TRUE(Write(path, QByteArray()));
    ASSERT_EQ(Peer.Command({"recv", "accept", There.path()}), QStringList{"ok"});
    // A zero-byte file still gets a transfer id. The receiver turns it down without raising an
    // offer or an error of its own.
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil([this] { return !Errors.empty(); }, kTransferWaitMs));
    // For the sender this silent refusal looks the same as a user's refusal: error 1.
    EXPECT_EQ(Errors.front(), std::make_pair(id, 1));
    EXPECT_EQ(Peer.CountEvents("OnFileRecvStart"), 0);
    EXPECT_EQ(Peer.CountEvents("OnErrorFileRecv"), 0);
    EXPECT_TRUE(QDir(There.path()).isEmpty());
}

TEST_F(EngineAndPeer, RefusalReachesTheSenderAsErrorOne)
{
    const QString path = QDir(Here.path()).filePath("a.txt");
    ASSERT_TRUE(Write(path, "abc"));
    ASSERT_EQ(Peer.Command({"recv", "refuse"}), QStringList{"ok"});
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    // With a refusal, the offer does reach the peer first, unlike the empty-file case.
    ASSERT_TRUE(PeerEvent("OnFileRecvStart"));
    ASSERT_TRUE(WaitUntil([this] { return !Errors.empty(); }, kTransferWaitMs));
    EXPECT_EQ(Errors.front(), std::make_pair(id, 1));
    EXPECT_TRUE(QDir(There.path()).isEmpty());
}

TEST_F(EngineAndPeer, SenderCancelMidFileDeletesThePartialFileAtTheReceiver)
{
    const QString path = QDir(Here.path()).filePath("big.bin");
    ASSERT_TRUE(Write(path, RandomContent(32 * 1024 * 1024)));
    ASSERT_EQ(Peer.Command({"recv", "accept", There.path()}), QStringList{"ok"});
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    // The cancel is issued the first time the sent count passes 1 MiB of the 32 MiB file. The
    // Errors check is there so no cancel follows once an error has been recorded.
    OnProgress = [&](qint64 sent) {
        if (sent >= 1024 * 1024 && Errors.empty()) {
            EXPECT_TRUE(Engine->FileSendCancel(id));
        }
    };
    auto error = PeerEvent("OnErrorFileRecv");
    ASSERT_TRUE(error);
    // On the peer the cancel shows as receive error 0, and its partial file is removed. The
    // engine, as sender, reports 2.
    EXPECT_EQ(error->value(5), "0");
    EXPECT_EQ(Errors.front(), std::make_pair(id, 2));
    EXPECT_FALSE(QFile::exists(QDir(There.path()).filePath("big.bin")));
}

TEST_F(EngineAndPeer, ReceiverLogoutEndsBothSides)
{
    const QString path = QDir(Here.path()).filePath("big.bin");
    ASSERT_TRUE(Write(path, RandomContent(32 * 1024 * 1024)));
    ASSERT_EQ(Peer.Command({"recv", "accept", There.path()}), QStringList{"ok"});
    // Reads this small keep the file far from its end when the peer logs out.
    ASSERT_TRUE(Peer.Set("FTPRecvByte", "16"));
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(PeerEvent("OnFileRecving"));
    EXPECT_EQ(Peer.Call("Logout"), "1");
    auto error = PeerEvent("OnErrorFileRecv");
    ASSERT_TRUE(error);
    // The receiver's own log-out gives it error 1, and the sender gets error 1 too. The sender
    // never sees an end.
    EXPECT_EQ(error->value(5), "1");
    ASSERT_TRUE(WaitUntil([this] { return !Errors.empty(); }, kTransferWaitMs));
    EXPECT_TRUE(Ends.empty());
    EXPECT_EQ(Errors.front(), std::make_pair(id, 1));
    // Cancelled or logged out: what arrived stays.
    EXPECT_TRUE(QFile::exists(QDir(There.path()).filePath("big.bin")));
}

// The send events name the receiver by its handle, the addresses still to be tried
// (the one in use first, as the caller gave them or the row announced them) where a
// machine name would stand, and its identifier: a program built on the engine reads them so.
TEST_F(EngineAndPeer, SendEventsNameTheReceiverByTheAddressesTried)
{
    const QString path = QDir(Here.path()).filePath("a.txt");
    // 5000 bytes go as pieces of 4096 and 904, which gives exactly two progress events between
    // start and end.
    ASSERT_TRUE(Write(path, RandomContent(5000)));
    ASSERT_EQ(Peer.Command({"recv", "accept", There.path()}), QStringList{"ok"});
    std::vector<std::pair<QString, TPVNPeer>> named;
    Engine->OnFileSendStart = [&](TParvaneNetwork*, int, const TPVNPeer& p, const QString&) {
        named.push_back({"start", p});
    };
    Engine->OnFileSending = [&](TParvaneNetwork*, int, const TPVNPeer& p, const QString&, qint64, qint64) {
        named.push_back({"progress", p});
    };
    Engine->OnFileSendEnd = [&](TParvaneNetwork*, int s, const TPVNPeer& p, const QString&) {
        named.push_back({"end", p});
        Ends.push_back(s);
    };
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil([this] { return !Ends.empty(); }, kTransferWaitMs));
    // The expected peer carries the address in the machine-name field, because FileSend was given
    // that address.
    const TPVNPeer receiver{"花子", FLan->Address(1), "Parvane2"};
    QStringList kinds;
    // Every event, not just the first, must name the same receiver.
    for (const auto& [kind, p] : named) {
        kinds.push_back(kind);
        EXPECT_EQ(p, receiver) << kind.toStdString() << ": " << p.MachineName.toStdString();
    }
    EXPECT_EQ(kinds, (QStringList{"start", "progress", "progress", "end"}));
}

TEST_F(EngineAndPeer, ARefusedSendNamesTheReceiverByTheAddressesTried)
{
    const QString path = QDir(Here.path()).filePath("a.txt");
    ASSERT_TRUE(Write(path, "abc"));
    ASSERT_EQ(Peer.Command({"recv", "refuse"}), QStringList{"ok"});
    std::optional<TPVNPeer> named;
    Engine->OnErrorFileSend = [&](TParvaneNetwork*, int s, const TPVNPeer& p, const QString&, int e) {
        named = p;
        Errors.push_back({s, e});
    };
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil([this] { return !Errors.empty(); }, kTransferWaitMs));
    EXPECT_EQ(Errors.front(), std::make_pair(id, 1));
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, (TPVNPeer{"花子", FLan->Address(1), "Parvane2"})) << named->MachineName.toStdString();
}

// A handler may end the transfer it hears of and still read the peer and the file
// name the event gave it: the event does not hand out the transfer's own record.
TEST_F(EngineAndPeer, AHandlerThatCancelsItsTransferStillReadsWhatItWasGiven)
{
    const QString path = QDir(Here.path()).filePath("big.bin");
    ASSERT_TRUE(Write(path, RandomContent(4 * 1024 * 1024)));
    ASSERT_EQ(Peer.Command({"recv", "accept", There.path()}), QStringList{"ok"});
    const TPVNPeer receiver{"花子", FLan->Address(1), "Parvane2"};
    // The first round cancels inside the start event and the second inside a progress event.
    // Errors is cleared between rounds so each round checks its own error.
    for (const bool atProgress : {false, true}) {
        SCOPED_TRACE(atProgress ? "progress" : "start");
        std::optional<std::pair<TPVNPeer, QString>> read;
        // The cancel comes before p and file are copied. Copying them afterwards shows that what
        // the event handed over is still readable once the transfer is gone.
        auto cancelThenRead = [&](int s, const TPVNPeer& p, const QString& file) {
            // Only the first event of each round cancels. Later events of the same transfer are
            // ignored.
            if (read)
                return;
            EXPECT_TRUE(Engine->FileSendCancel(s));
            read = {p, file};
        };
        Engine->OnFileSendStart = [&](TParvaneNetwork*, int s, const TPVNPeer& p, const QString& file) {
            if (!atProgress)
                cancelThenRead(s, p, file);
        };
        Engine->OnFileSending = [&](TParvaneNetwork*, int s, const TPVNPeer& p, const QString& file, qint64,
                                    qint64) {
            if (atProgress)
                cancelThenRead(s, p, file);
        };
        Errors.clear();
        const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
        ASSERT_GT(id, 0);
        ASSERT_TRUE(WaitUntil([this] { return !Errors.empty(); }, kTransferWaitMs));
        // Error 2 is the sender-side cancel, the same as in the mid-file cancel test.
        EXPECT_EQ(Errors.front(), std::make_pair(id, 2));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->first, receiver) << read->first.MachineName.toStdString();
        // The send events name the file by the full path that was given to FileSend.
        EXPECT_EQ(read->second, path);
    }

    // The same on the receiving side.
    const QString there = QDir(There.path()).filePath("back.bin");
    ASSERT_TRUE(Write(there, RandomContent(4 * 1024 * 1024)));
    std::optional<std::pair<TPVNPeer, QString>> read;
    Engine->OnFileRecving = [&](TParvaneNetwork*, int s, const TPVNPeer& p, const QString& file, qint64,
                                qint64) {
        if (read)
            return;
        // Cancelled from inside the first receive-progress event. The guard on read keeps it to a
        // single cancel.
        EXPECT_TRUE(Engine->FileRecvCancel(s));
        read = {p, file};
    };
    Errors.clear();
    ASSERT_NE(Peer.Call("FileSend", {there, "", FLan->Address(0), "Parvane2"}), "0");
    ASSERT_TRUE(WaitUntil([this] { return !Errors.empty(); }, kTransferWaitMs));
    ASSERT_TRUE(read);
    // On the receiving side the peer is named by its machine name, not by an address.
    EXPECT_EQ(read->first, (TPVNPeer{"花子", FLan->MachineName(1), "Parvane2"}))
        << read->first.MachineName.toStdString();
    // The file name is the path that OnFileRecvStart set inside Here.
    EXPECT_EQ(read->second, QDir(Here.path()).filePath("back.bin"));
}

} // namespace
