// File transfer of one engine in host 1 of a test LAN against scripted raw TCP
// peers in hosts 2 and 3, each script on a thread of its own inside its host.
#include "FileTransferStream.h"
#include "LanSuite.h"
#include "ParvaneNetwork.h"
#include "ParvaneNetworkSeam.h"
#include "StreamSend.h"
#include "TestNames.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// What the transfer tests build from the engine's seam.
class FileTestAccess : public TParvaneNetworkSeam {
public:
    static void AddPeer(TParvaneNetwork& engine, const QString& machine, const QString& ipList, int ftpPort)
    {
        LoginUserSet(engine, machine, QStringLiteral("Parvane2"), ipList, QStringLiteral("相手"), 2200, false,
                     QString(), false, false, ftpPort, ipList.section(QStringLiteral("\r\n"), 0, 0));
    }
    // Watches a socket for data as the engine watches its transfer sockets, with no transfer behind it.
    static bool Watch(TParvaneNetwork& engine, int fd)
    {
        return Select(engine, fd, TParvaneNetwork::FD_READ | TParvaneNetwork::FD_CLOSE);
    }
    // The close of a reception's connection, noticed as the sockets report it.
    static bool CloseNoticed(TParvaneNetwork& engine, int iTransferId)
    {
        const std::optional<int> fd = RecvSocket(engine, iTransferId);
        if (!fd)
            return false;
        Post(engine, *fd, TParvaneNetwork::FD_CLOSE);
        return true;
    }
};

namespace {

using namespace FileTransferStream;
using TestSupport::SendAll;
using TestSupport::WaitUntil;

constexpr int kEnginePort = 52000;
constexpr int kPeerPort = 53000;
constexpr int kScriptWaitMs = 8000;

QByteArray RandomBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    auto* generator = QRandomGenerator::global();
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(generator->bounded(256));
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// --- Blocking helpers for the scripted peers, each bounded in time.

bool WaitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Reads until the bytes end with pattern; empty on close or time-out.
QByteArray ReadUntil(int fd, const QByteArray& pattern, int ms = kScriptWaitMs)
{
    QByteArray got;
    while (!got.endsWith(pattern)) {
        char c = 0;
        if (!WaitReadable(fd, ms) || recv(fd, &c, 1, 0) != 1)
            return QByteArray();
        got.append(c);
    }
    return got;
}

QByteArray ReadExactly(int fd, qint64 n, int ms = kScriptWaitMs)
{
    QByteArray got;
    std::vector<char> buffer(65536);
    while (got.size() < n) {
        if (!WaitReadable(fd, ms))
            break;
        const ssize_t r = recv(fd, buffer.data(), std::min<qint64>(buffer.size(), n - got.size()), 0);
        if (r <= 0)
            break;
        got.append(buffer.data(), r);
    }
    return got;
}

// True when the peer closes (or resets) within ms, having sent nothing more.
bool SeesCloseWithoutData(int fd, int ms = kScriptWaitMs)
{
    if (!WaitReadable(fd, ms))
        return false;
    char c = 0;
    return recv(fd, &c, 1, 0) <= 0;
}

int AcceptOne(int listener, int ms = kScriptWaitMs)
{
    if (!WaitReadable(listener, ms))
        return -1;
    return accept(listener, nullptr, nullptr);
}

// Drops the thread's power to ignore file permissions, so a read-only folder
// is read-only for this test too although it runs as root.
class WithoutDacOverride {
public:
    WithoutDacOverride()
    {
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        FOk = syscall(SYS_capget, &FHeader, FSaved) == 0;
        __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        FOk = FOk && syscall(SYS_capset, &FHeader, reduced) == 0;
    }
    ~WithoutDacOverride() { syscall(SYS_capset, &FHeader, FSaved); }
    bool Ok() const { return FOk; }

private:
    __user_cap_header_struct FHeader{};
    __user_cap_data_struct FSaved[2]{};
    bool FOk = false;
};

QByteArray Offer(const QString& name, qint64 size)
{
    FileOffer offer;
    offer.sHandleName = "送り手";
    offer.sMachineName = "PVHOST2";
    offer.sDiscrimination = "Parvane2";
    offer.sFileName = name;
    offer.iFileSize = size;
    offer.sComment = "よろしく";
    return BuildOfferHeader(offer);
}

struct FileEvent {
    QString kind; // "start", "progress", "end", "error", "change", "offer", "overflow"
    int socket = 0;
    qint64 a = 0;
    qint64 b = 0;
    QString file;
};

class FileTransfer : public TestSupport::LanSuite<3> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LanReady());
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(EnterHost(0));
        Engine = std::make_unique<TParvaneNetwork>();
        Engine->SetDiscrimination("Parvane2");
        Engine->SetVersion(2200);
        Engine->SetFTPPortNo(kEnginePort);
        ASSERT_TRUE(Engine->ServiceStart());
        Engine->SetHandleName("自分");
        ASSERT_TRUE(Engine->Login());
        Bind();
    }

    void TearDown() override
    {
        for (std::thread& t : Scripts)
            t.join();
        Engine.reset();
        for (int fd : Listeners)
            close(fd);
        LeaveHost();
    }

    void Bind()
    {
        Engine->OnFileSendStart = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString& f) {
            Events.push_back({"start", s, 0, 0, f});
        };
        Engine->OnFileSending = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString& f,
                                       qint64 done, qint64 size) {
            Events.push_back({"progress", s, done, size, f});
            if (OnProgress)
                OnProgress(s, done);
        };
        Engine->OnFileSendEnd = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString& f) {
            Events.push_back({"end", s, 0, 0, f});
        };
        Engine->OnErrorFileSend = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString& f, int e) {
            Events.push_back({"error", s, e, 0, f});
        };
        Engine->OnFileSendSocketChange = [this](TParvaneNetwork*, int before, int after) {
            Events.push_back({"change", before, after, 0, {}});
        };
        Engine->OnFileRecvStart = [this](TParvaneNetwork*, int s, const TPVNPeer& p, QString& name,
                                         qint64 size, const QString&, bool& cancel) {
            Events.push_back({"offer", s, size, 0, name});
            OfferHandle = p.HandleName;
            if (OnOffer)
                OnOffer(s, name, cancel);
            else
                name = Folder.filePath(name);
        };
        Engine->OnFileRecving = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString& f,
                                       qint64 done, qint64 size) {
            Events.push_back({"progress", s, done, size, f});
            if (OnProgress)
                OnProgress(s, done);
        };
        Engine->OnFileRecvEnd = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString& f) {
            Events.push_back({"end", s, 0, 0, f});
        };
        Engine->OnErrorFileRecv = [this](TParvaneNetwork*, int s, const TPVNPeer&, const QString& f, int e) {
            Events.push_back({"error", s, e, 0, f});
        };
        Engine->OnErrorFileRecvOverflow = [this](TParvaneNetwork*) {
            Events.push_back({"overflow", 0, 0, 0, QString()});
        };
    }
    int Count(const QString& kind) const
    {
        return static_cast<int>(
            std::count_if(Events.begin(), Events.end(), [&](const FileEvent& e) { return e.kind == kind; }));
    }

    bool Has(const QString& kind) const
    {
        return std::any_of(Events.begin(), Events.end(), [&](const FileEvent& e) { return e.kind == kind; });
    }
    const FileEvent* Last(const QString& kind) const
    {
        for (auto it = Events.rbegin(); it != Events.rend(); ++it) {
            if (it->kind == kind)
                return &*it;
        }
        return nullptr;
    }
    bool Ended() const { return Has("end") || Has("error"); }

    // A listening socket in host i (0-based) that the scripts accept on.
    int ListenIn(int host, int backlog = 5)
    {
        FLan->Enter(host);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kPeerPort);
        const bool ok =
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, backlog) == 0;
        FLan->Enter(0);
        Listeners.push_back(fd);
        return ok ? fd : -1;
    }

    // A connection from host 2 to the engine's file port; made here, scripted on a thread.
    // From sSource, one of host 2's addresses, when given.
    int ConnectFromPeer(const QString& sSource = QString())
    {
        FLan->Enter(1);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (!sSource.isEmpty()) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, sSource.toLatin1().constData(), &source.sin_addr);
            if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
                FLan->Enter(0);
                close(fd);
                return -1;
            }
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kEnginePort);
        inet_pton(AF_INET, FLan->Address(0).toLatin1().constData(), &address.sin_addr);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        FLan->Enter(0);
        return ok ? fd : -1;
    }

    // An offer left for a later answer, from source (one of host 2's addresses): true
    // once it is put to the user (OnOffer adds it to waiting), false once its
    // connection is closed unasked. Its connection is appended to connections.
    bool OfferWaits(const QString& source, const std::vector<int>& waiting, std::vector<int>& connections)
    {
        const int fd = ConnectFromPeer(source);
        EXPECT_GE(fd, 0) << qPrintable(source);
        if (fd < 0 || !SendAll(fd, Offer("a.txt", 3)))
            return false;
        connections.push_back(fd);
        const std::size_t offers = waiting.size();
        EXPECT_TRUE(WaitUntil([&] { return waiting.size() > offers || WaitReadable(fd, 0); }, kScriptWaitMs));
        return waiting.size() > offers;
    }

    void Script(std::function<void()> body) { Scripts.emplace_back(std::move(body)); }

    // The engine knows the scripted receiver as a peer in host 2 (and further addresses).
    void KnowPeer(const QString& ipList, int port = kPeerPort)
    {
        FileTestAccess::AddPeer(*Engine, "PEER", ipList, port);
    }

    QTemporaryDir Folder;
    std::unique_ptr<TParvaneNetwork> Engine;
    std::vector<FileEvent> Events;
    std::vector<std::thread> Scripts;
    std::vector<int> Listeners;
    QString OfferHandle;
    std::function<void(int, QString&, bool&)> OnOffer;
    std::function<void(int, qint64)> OnProgress;
};

// --- Sending -------------------------------------------------------------------

// A scripted receiver: accepts, checks nothing, answers OK, takes iSize bytes, sends the end line.
struct ReceivedByScript {
    std::atomic<bool> done{false};
    QByteArray header;
    QByteArray data;
    bool closedAfterEnd = false;
};

void ReceiveScript(int listener, qint64 size, ReceivedByScript& out)
{
    const int fd = AcceptOne(listener);
    if (fd >= 0) {
        out.header = ReadUntil(fd, "\\|\r\n");
        SendAll(fd, "PVNFILESTART:OK\r\n");
        out.data = ReadExactly(fd, size);
        SendAll(fd, "PVNFILEEND:\r\n");
        out.closedAfterEnd = SeesCloseWithoutData(fd);
        close(fd);
    }
    out.done = true;
}

class FileSendSizes : public FileTransfer, public testing::WithParamInterface<qint64> {};

TEST_P(FileSendSizes, ArriveWholeWithProgressPerPiece)
{
    const qint64 size = GetParam();
    const QByteArray content = RandomBytes(size);
    const QString path = Folder.filePath("送る.bin");
    ASSERT_TRUE(WriteFile(path, content));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    ReceivedByScript got;
    Script([&] { ReceiveScript(listener, size, got); });

    const int id = Engine->FileSend(path, "よろしく", FLan->Address(1), "Parvane2");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return got.done && Ended(); }, 20000));

    FileOffer expected{"自分", "PVHOST1", "Parvane2", "送る.bin", size, "よろしく"};
    EXPECT_EQ(got.header, BuildOfferHeader(expected));
    EXPECT_TRUE(got.data == content);
    EXPECT_TRUE(got.closedAfterEnd);
    ASSERT_TRUE(Has("end"));
    EXPECT_FALSE(Has("error"));
    EXPECT_EQ(Last("end")->socket, id);
    // One progress event per piece of at most 4096 bytes (a piece the socket took only
    // in part goes on from where it stopped), the last one at the whole size.
    std::vector<qint64> progress;
    for (const FileEvent& e : Events) {
        if (e.kind == "progress") {
            EXPECT_GT(e.a, progress.empty() ? 0 : progress.back());
            EXPECT_LE(e.a - (progress.empty() ? 0 : progress.back()), 4096);
            EXPECT_EQ(e.b, size);
            progress.push_back(e.a);
        }
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), size);
    if (size == 4097) {
        EXPECT_EQ(progress, (std::vector<qint64>{4096, 4097}));
    }
    if (size <= 4096) {
        EXPECT_EQ(progress.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, FileSendSizes,
                         testing::Values<qint64>(1, 4096, 4097, 5 * 1024 * 1024 + 17),
                         [](const testing::TestParamInfo<qint64>& info) {
                             return "Bytes" + std::to_string(info.param);
                         });

TEST_F(FileTransfer, SendFailsToStartWithoutAPlaceToSendTo)
{
    const QString path = Folder.filePath("a.txt");
    ASSERT_TRUE(WriteFile(path, "abc"));
    KnowPeer(FLan->Address(1));
    FileTestAccess::AddPeer(*Engine, "NOFILES", "198.18.0.9", 0);
    EXPECT_EQ(Engine->FileSend(path, "", "198.18.0.9", "Parvane2"), 0);  // the peer receives no files
    EXPECT_EQ(Engine->FileSend(path, "", "198.18.0.77", "Parvane2"), 0); // nobody listed there
    EXPECT_EQ(Engine->FileSend(path, "", FLan->Address(1), "Other"), 0); // another identifier
    EXPECT_EQ(Engine->FileSend(Folder.filePath("none"), "", FLan->Address(1), "Parvane2"), 0);
    // Only a regular file can be sent: a folder or a named pipe would never give its bytes.
    EXPECT_EQ(Engine->FileSend(Folder.path(), "", FLan->Address(1), "Parvane2"), 0);
    const QString pipe = Folder.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(Engine->FileSend(pipe, "", FLan->Address(1), "Parvane2"), 0);
    // By machine name it resolves to the peer's address.
    EXPECT_NE(Engine->FileSend(path, "", "PEER", "Parvane2"), 0);
    Engine->Logout();
    EXPECT_EQ(Engine->FileSend(path, "", FLan->Address(1), "Parvane2"), 0);
}

TEST_F(FileTransfer, RefusalIsErrorOneAndNoDataGoesOut)
{
    const QString path = Folder.filePath("a.txt");
    ASSERT_TRUE(WriteFile(path, "abc"));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<bool> done{false};
    Script([&] {
        const int fd = AcceptOne(listener);
        ReadUntil(fd, "\\|\r\n");
        close(fd);
        done = true;
    });
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->socket, id);
    EXPECT_EQ(Last("error")->a, 1);
    EXPECT_FALSE(Has("start"));
}

struct DropCase {
    const char* name;
    bool reset; // the receiver resets the connection instead of closing it
};

class FileSendDropped : public FileTransfer, public testing::WithParamInterface<DropCase> {};

TEST_P(FileSendDropped, MidFileIsErrorOne)
{
    const QString path = Folder.filePath("big.bin");
    ASSERT_TRUE(WriteFile(path, RandomBytes(8 * 1024 * 1024)));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<bool> done{false};
    const bool reset = GetParam().reset;
    Script([&, reset] {
        const int fd = AcceptOne(listener);
        ReadUntil(fd, "\\|\r\n");
        SendAll(fd, "PVNFILESTART:OK\r\n");
        ReadExactly(fd, 1024 * 1024);
        if (reset) {
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        close(fd);
        done = true;
    });
    Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->a, 1);
    EXPECT_FALSE(Has("end"));
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, FileSendDropped,
                         testing::Values(DropCase{"Closed", false}, DropCase{"Reset", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTransfer, SenderCancelMidFileIsErrorTwoAndTheReceiverSeesTheClose)
{
    const QString path = Folder.filePath("big.bin");
    ASSERT_TRUE(WriteFile(path, RandomBytes(4 * 1024 * 1024)));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<bool> done{false};
    std::atomic<qint64> received{0};
    Script([&] {
        const int fd = AcceptOne(listener);
        ReadUntil(fd, "\\|\r\n");
        SendAll(fd, "PVNFILESTART:OK\r\n");
        received = ReadExactly(fd, 4 * 1024 * 1024).size();
        close(fd);
        done = true;
    });
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    OnProgress = [&](int s, qint64 sent) {
        if (sent >= 40960) {
            EXPECT_TRUE(Engine->FileSendCancel(s));
        }
    };
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    EXPECT_EQ(Last("error")->socket, id);
    EXPECT_EQ(Last("error")->a, 2);
    EXPECT_LT(received, 4 * 1024 * 1024);
    EXPECT_FALSE(Engine->FileSendCancel(id));
}

TEST_F(FileTransfer, FileThatShrinksWhileSentIsErrorThree)
{
    constexpr qint64 kSize = 2 * 1024 * 1024;
    const QString path = Folder.filePath("shrinks.bin");
    ASSERT_TRUE(WriteFile(path, RandomBytes(kSize)));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<bool> done{false};
    std::atomic<qint64> received{0};
    Script([&] {
        const int fd = AcceptOne(listener);
        ReadUntil(fd, "\\|\r\n");
        SendAll(fd, "PVNFILESTART:OK\r\n");
        received = ReadExactly(fd, kSize).size(); // until the close
        close(fd);
        done = true;
    });
    OnProgress = [&](int, qint64 sent) {
        if (sent == 4096)
            QFile::resize(path, 8192);
    };
    Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->a, 3);
    EXPECT_FALSE(Has("end"));
    EXPECT_LT(Last("progress")->a, kSize);
    EXPECT_LT(received, kSize);
}

TEST_F(FileTransfer, PiecesSmallerThanOneByteCountAsOne)
{
    const QString path = Folder.filePath("five.bin");
    ASSERT_TRUE(WriteFile(path, "12345"));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    Engine->SetFTPSendByte(0);
    ReceivedByScript got;
    Script([&] { ReceiveScript(listener, 5, got); });
    Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(WaitUntil([&] { return got.done && Ended(); }, kScriptWaitMs));
    EXPECT_EQ(got.data, QByteArray("12345"));
    std::vector<qint64> progress;
    for (const FileEvent& e : Events) {
        if (e.kind == "progress")
            progress.push_back(e.a);
    }
    EXPECT_EQ(progress, (std::vector<qint64>{1, 2, 3, 4, 5}));
}

TEST_F(FileTransfer, EndLineBeforeTheLastPieceIsNoSuccessYet)
{
    const QString path = Folder.filePath("early.bin");
    const QByteArray content = RandomBytes(2 * 1024 * 1024);
    ASSERT_TRUE(WriteFile(path, content));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<bool> done{false};
    QByteArray data;
    Script([&] {
        const int fd = AcceptOne(listener);
        ReadUntil(fd, "\\|\r\n");
        SendAll(fd, "PVNFILESTART:OK\r\nPVNFILEEND:\r\n");
        data = ReadExactly(fd, content.size());
        SeesCloseWithoutData(fd);
        close(fd);
        done = true;
    });
    Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("end"));
    EXPECT_EQ(Events[Events.size() - 2].kind, "progress");
    EXPECT_EQ(Events[Events.size() - 2].a, content.size());
    EXPECT_TRUE(data == content);
}

TEST_F(FileTransfer, SizeBeyondTwoGibibytesIsAnnouncedWhole)
{
    // A sparse file: its size is real, its blocks are not.
    const QString path = Folder.filePath("huge.iso");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(5'000'000'123));
    }
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<bool> done{false};
    QByteArray header;
    Script([&] {
        const int fd = AcceptOne(listener);
        header = ReadUntil(fd, "\\|\r\n");
        close(fd);
        done = true;
    });
    Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    FileOffer offer;
    ASSERT_EQ(ParseOfferHeader(header, offer), HeaderState::Complete);
    EXPECT_EQ(offer.iFileSize, 5'000'000'123);
    EXPECT_EQ(Last("error")->a, 1);
}

TEST_F(FileTransfer, TransferNumbersAreNotTheReusedDescriptors)
{
    const QString path = Folder.filePath("a.txt");
    ASSERT_TRUE(WriteFile(path, "abc"));
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    const int first = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_TRUE(Engine->FileSendCancel(first));
    ReceivedByScript got;
    Script([&] {
        close(AcceptOne(listener)); // the cancelled first connection
        ReceiveScript(listener, 3, got);
    });
    const int second = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    // A late cancel of the first transfer must not reach the second, whatever descriptor it got.
    EXPECT_FALSE(Engine->FileSendCancel(first));
    ASSERT_TRUE(WaitUntil([&] { return got.done && Has("end"); }, kScriptWaitMs));
    EXPECT_EQ(Last("end")->socket, second);
    EXPECT_EQ(got.data, QByteArray("abc"));
}

TEST_F(FileTransfer, DescriptorOfNoTransferIsNeverClosed)
{
    const int listener = ListenIn(1);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPeerPort);
    inet_pton(AF_INET, FLan->Address(1).toLatin1().constData(), &address.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int other = AcceptOne(listener);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(FileTestAccess::Watch(*Engine, fd));
    ASSERT_TRUE(SendAll(other, "not a transfer"));
    WaitUntil([] { return false; }, 300);
    // Neither the data nor a cancel by its number may close what belongs to someone else.
    EXPECT_FALSE(Engine->FileSendCancel(fd));
    EXPECT_FALSE(Engine->FileRecvCancel(fd));
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    char got[32] = {};
    EXPECT_EQ(recv(fd, got, sizeof got, MSG_DONTWAIT), 14);
    FileTestAccess::Close(*Engine, fd);
    close(other);
    EXPECT_TRUE(Events.empty());
}

TEST_F(FileTransfer, LogoutEndsEveryTransferAsCancelled)
{
    const QString path = Folder.filePath("a.txt");
    ASSERT_TRUE(WriteFile(path, "abc"));
    KnowPeer(FLan->Address(1));
    ListenIn(1);
    const int id = Engine->FileSend(path, "", FLan->Address(1), "Parvane2");
    ASSERT_NE(id, 0);
    Engine->Logout();
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->socket, id);
    EXPECT_EQ(Last("error")->a, 2);
}

// --- Fail-over to the next address ----------------------------------------------

struct FailoverCase {
    const char* name;
    QStringList addresses; // "H2", "H3": hosts 2 and 3; anything else literally
    bool host2Silent;      // host 2 drops the connection attempt instead of refusing it
    bool host3Listens;
    int changes;       // socket changes expected
    int expectedError; // -1: the file arrives
};

class FileSendFailover : public FileTransfer, public testing::WithParamInterface<FailoverCase> {};

TEST_P(FileSendFailover, TriesTheNextAddress)
{
    const FailoverCase& c = GetParam();
    const QString path = Folder.filePath("a.txt");
    ASSERT_TRUE(WriteFile(path, "hello"));
    QString list;
    for (const QString& a : c.addresses)
        list += (a == "H2" ? FLan->Address(1) : a == "H3" ? FLan->Address(2) : a) + "\r\n";
    KnowPeer(list);
    FileTestAccess::SetConnectTimeout(*Engine, 300);
    if (c.host2Silent) {
        // A listener whose queue is full drops new attempts without an answer.
        const int full = ListenIn(1, 0);
        Script([this] {
            FLan->Enter(1);
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(kPeerPort);
            inet_pton(AF_INET, FLan->Address(1).toLatin1().constData(), &address.sin_addr);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            close(fd);
        });
        (void)full;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ReceivedByScript got;
    if (c.host3Listens) {
        const int listener = ListenIn(2);
        Script([&got, listener] { ReceiveScript(listener, 5, got); });
    } else {
        got.done = true;
    }
    const int id = Engine->FileSend(path, "", list, "Parvane2");
    ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }, kScriptWaitMs));
    int changes = 0;
    int current = id;
    for (const FileEvent& e : Events) {
        if (e.kind == "change") {
            ++changes;
            EXPECT_EQ(e.socket, current);
            EXPECT_NE(e.a, 0);
            EXPECT_NE(e.a, current);
            current = static_cast<int>(e.a);
        }
    }
    EXPECT_EQ(changes, c.changes);
    if (c.expectedError < 0) {
        ASSERT_TRUE(Has("end"));
        EXPECT_EQ(Last("end")->socket, current);
        ASSERT_TRUE(WaitUntil([&] { return got.done.load(); }, kScriptWaitMs));
        EXPECT_EQ(got.data, QByteArray("hello"));
    } else {
        ASSERT_TRUE(Has("error"));
        EXPECT_EQ(Last("error")->socket, current);
        EXPECT_EQ(Last("error")->a, c.expectedError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileTransfer, FileSendFailover,
    testing::Values(FailoverCase{"FirstRefuses", {"H2", "H3"}, false, true, 1, -1},
                    FailoverCase{"BothRefuse", {"H2", "H3"}, false, false, 1, 0},
                    FailoverCase{"OnlyOneAndItRefuses", {"H2"}, false, false, 0, 0},
                    FailoverCase{"FirstTimesOut", {"H2", "H3"}, true, true, 1, -1},
                    FailoverCase{
                        "NextCannotBeTriedButTheOneAfter", {"H2", "999.1.1.1", "H3"}, false, true, 1, -1},
                    FailoverCase{"NextCannotBeTriedAndNoneLeft", {"H2", "999.1.1.1"}, false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Receiving -----------------------------------------------------------------

// A scripted sender: offers, waits for the answer, sends data (optionally only part of it
// or more than announced), waits for the end line and closes.
struct SentByScript {
    std::atomic<bool> done{false};
    QByteArray answer; // what the engine answered to the offer
    bool sawEnd = false;
    bool closedOnUs = false;
};

class FileRecvSizes : public FileTransfer, public testing::WithParamInterface<qint64> {};

TEST_P(FileRecvSizes, ArriveByteIdenticalWithProgress)
{
    const qint64 size = GetParam();
    const QByteArray content = RandomBytes(size);
    const int fd = ConnectFromPeer();
    ASSERT_GE(fd, 0);
    SentByScript out;
    Script([&, fd] {
        SendAll(fd, Offer("受け取る.bin", size));
        out.answer = ReadUntil(fd, "\r\n");
        SendAll(fd, content);
        out.sawEnd = ReadUntil(fd, "\r\n") == "PVNFILEEND:\r\n";
        close(fd);
        out.done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return out.done && Ended(); }, 20000));
    EXPECT_EQ(out.answer, QByteArray("PVNFILESTART:OK\r\n"));
    EXPECT_TRUE(out.sawEnd);
    ASSERT_TRUE(Has("end"));
    EXPECT_EQ(Last("offer")->a, size);
    EXPECT_EQ(OfferHandle, QStringLiteral("送り手"));
    const QString saved = Folder.filePath("受け取る.bin");
    EXPECT_EQ(Last("end")->file, saved);
    EXPECT_TRUE(ReadFile(saved) == content);
    qint64 before = 0;
    int pieces = 0;
    for (const FileEvent& e : Events) {
        if (e.kind != "progress")
            continue;
        ++pieces;
        EXPECT_GT(e.a, before);
        EXPECT_LE(e.a - before, 8192); // one read of at most FTPRecvByte bytes
        before = e.a;
    }
    EXPECT_EQ(before, size);
    EXPECT_GE(pieces, (size + 8191) / 8192);
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, FileRecvSizes,
                         testing::Values<qint64>(1, 4096, 4097, 6 * 1024 * 1024 + 3),
                         [](const testing::TestParamInfo<qint64>& info) {
                             return "Bytes" + std::to_string(info.param);
                         });

struct HostileName {
    const char* offered;
    const char* saved; // empty: refused without a question
};

void PrintTo(const HostileName& c, std::ostream* os)
{
    *os << "offered \"" << c.offered << "\", saved \"" << c.saved << '"';
}

class FileRecvNames : public FileTransfer, public testing::WithParamInterface<HostileName> {};

TEST_P(FileRecvNames, StayInTheChosenFolder)
{
    const HostileName& c = GetParam();
    const int fd = ConnectFromPeer();
    SentByScript out;
    Script([&, fd] {
        SendAll(fd, Offer(QString::fromUtf8(c.offered), 3));
        out.answer = ReadUntil(fd, "\r\n");
        if (!out.answer.isEmpty()) {
            SendAll(fd, "abc");
            ReadUntil(fd, "\r\n");
        }
        close(fd);
        out.done = true;
    });
    ASSERT_TRUE(
        WaitUntil([&] { return out.done && (Ended() || QString(c.saved).isEmpty()); }, kScriptWaitMs));
    if (QString(c.saved).isEmpty()) {
        EXPECT_FALSE(Has("offer"));
        EXPECT_TRUE(out.answer.isEmpty());
        WaitUntil([] { return false; }, 200);
        EXPECT_TRUE(Events.empty());
    } else {
        ASSERT_TRUE(Has("offer"));
        EXPECT_EQ(Last("offer")->file, QString::fromUtf8(c.saved));
        EXPECT_EQ(ReadFile(Folder.filePath(c.saved)), QByteArray("abc"));
    }
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(),
              QString(c.saved).isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, FileRecvNames,
                         testing::Values(HostileName{"../x", "x"}, HostileName{"/etc/x", "x"},
                                         HostileName{"a/b", "b"}, HostileName{"..\\x", "x"},
                                         HostileName{".", ""}, HostileName{"..", ""}, HostileName{"", ""},
                                         HostileName{"a\rb", ""}),
                         [](const testing::TestParamInfo<HostileName>& info) {
                             return TestSupport::ReadableName(QString::fromUtf8(info.param.offered));
                         });

struct BadOffer {
    const char* name;
    QByteArray bytes;
};

class FileRecvBadOffer : public FileTransfer, public testing::WithParamInterface<BadOffer> {};

TEST_P(FileRecvBadOffer, IsRefusedSilently)
{
    const int fd = ConnectFromPeer();
    std::atomic<bool> closed{false};
    std::atomic<bool> done{false};
    const QByteArray bytes = GetParam().bytes;
    Script([&, fd, bytes] {
        // An endless header goes on until the engine gives up on it.
        if (bytes.isEmpty()) {
            const QByteArray junk(4096, 'x');
            for (int i = 0; i < 64 && SendAll(fd, junk); ++i) {
            }
        } else {
            SendAll(fd, bytes);
        }
        closed = SeesCloseWithoutData(fd);
        close(fd);
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, kScriptWaitMs));
    EXPECT_TRUE(closed);
    WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(Events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    FileTransfer, FileRecvBadOffer,
    testing::Values(BadOffer{"EndlessHeader", QByteArray()}, BadOffer{"EmptyFile", Offer("empty.txt", 0)},
                    BadOffer{"OtherKeyword", "PVNFILEOFFER:&|H&|M&|D&|a&|3&|c&|\\|\r\n"},
                    BadOffer{"SizeNotANumber", "PVNFILESTART:&|H&|M&|D&|a&|three&|c&|\\|\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTransfer, RefusedOfferWritesNothing)
{
    OnOffer = [](int, QString&, bool& cancel) { cancel = true; };
    const int fd = ConnectFromPeer();
    std::atomic<bool> closed{false};
    Script([&, fd] {
        SendAll(fd, Offer("a.txt", 3));
        closed = SeesCloseWithoutData(fd);
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return closed.load(); }, kScriptWaitMs));
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
    EXPECT_FALSE(Has("error"));
}

TEST_F(FileTransfer, SizesBeyondTwoGibibytesReachTheQuestionWhole)
{
    OnOffer = [](int, QString&, bool& cancel) { cancel = true; };
    const int fd = ConnectFromPeer();
    Script([this, fd] {
        SendAll(fd, Offer("huge.iso", 5'000'000'123));
        SeesCloseWithoutData(fd);
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return Has("offer"); }, kScriptWaitMs));
    EXPECT_EQ(Last("offer")->a, 5'000'000'123);
}

TEST_F(FileTransfer, SenderThatSendsMoreThanAnnouncedGivesTheAnnouncedFile)
{
    const int fd = ConnectFromPeer();
    SentByScript out;
    Script([&, fd] {
        SendAll(fd, Offer("more.bin", 10000));
        out.answer = ReadUntil(fd, "\r\n");
        SendAll(fd, QByteArray(10000, 'a') + QByteArray(5000, 'b'));
        out.sawEnd = ReadUntil(fd, "\r\n") == "PVNFILEEND:\r\n";
        close(fd);
        out.done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return out.done && Ended(); }, kScriptWaitMs));
    EXPECT_TRUE(out.sawEnd);
    ASSERT_TRUE(Has("end"));
    EXPECT_EQ(ReadFile(Folder.filePath("more.bin")), QByteArray(10000, 'a'));
    EXPECT_EQ(Last("progress")->a, 10000);
}

class FileRecvDropped : public FileTransfer, public testing::WithParamInterface<DropCase> {};

TEST_P(FileRecvDropped, MidFileIsErrorZeroAndDeletesThePartialFile)
{
    const int fd = ConnectFromPeer();
    std::atomic<bool> done{false};
    const bool reset = GetParam().reset;
    Script([&, fd, reset] {
        SendAll(fd, Offer("half.bin", 1000000));
        ReadUntil(fd, "\r\n");
        SendAll(fd, QByteArray(500000, 'h'));
        if (reset) {
            // Unread bytes make the close a reset; the engine sees a read error, not an end.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        close(fd);
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->a, 0);
    EXPECT_FALSE(QFile::exists(Folder.filePath("half.bin")));
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, FileRecvDropped,
                         testing::Values(DropCase{"Closed", false}, DropCase{"Reset", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTransfer, ReadsSmallerThanOneByteCountAsOne)
{
    Engine->SetFTPRecvByte(0);
    const int fd = ConnectFromPeer();
    std::atomic<bool> done{false};
    Script([&, fd] {
        SendAll(fd, Offer("five.bin", 5));
        ReadUntil(fd, "\r\n");
        SendAll(fd, "12345");
        ReadUntil(fd, "\r\n");
        close(fd);
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done && Ended(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("end"));
    EXPECT_EQ(ReadFile(Folder.filePath("five.bin")), QByteArray("12345"));
    std::vector<qint64> progress;
    for (const FileEvent& e : Events) {
        if (e.kind == "progress")
            progress.push_back(e.a);
    }
    EXPECT_EQ(progress, (std::vector<qint64>{1, 2, 3, 4, 5}));
}

TEST_F(FileTransfer, ReceiverCancelMidFileKeepsThePartialFile)
{
    const int fd = ConnectFromPeer();
    std::atomic<bool> closed{false};
    Script([&, fd] {
        SendAll(fd, Offer("part.bin", 4 * 1024 * 1024));
        ReadUntil(fd, "\r\n");
        const QByteArray chunk(65536, 'p');
        for (int i = 0; i < 64 && SendAll(fd, chunk); ++i) {
        }
        closed = true;
        close(fd);
    });
    OnProgress = [&](int s, qint64 got) {
        if (got >= 100000) {
            EXPECT_TRUE(Engine->FileRecvCancel(s));
        }
    };
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }, kScriptWaitMs));
    EXPECT_EQ(Last("error")->a, 1);
    const qint64 kept = QFileInfo(Folder.filePath("part.bin")).size();
    EXPECT_EQ(kept, Last("progress")->a);
    EXPECT_GE(kept, 100000);
    ASSERT_TRUE(WaitUntil([&] { return closed.load(); }, kScriptWaitMs));
}

TEST_F(FileTransfer, ReadOnlyFolderIsErrorTwoAndTheSenderSeesTheClose)
{
    const QString folder = Folder.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    OnOffer = [&](int, QString& name, bool&) { name = folder + "/" + name; };
    WithoutDacOverride asUser;
    ASSERT_TRUE(asUser.Ok());
    const int fd = ConnectFromPeer();
    std::atomic<bool> closed{false};
    Script([&, fd] {
        SendAll(fd, Offer("a.txt", 3));
        closed = SeesCloseWithoutData(fd);
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return closed && Ended(); }, kScriptWaitMs));
    EXPECT_EQ(Last("error")->a, 2);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(FileTransfer, ExistingFileIsReplacedAndALinkThereIsNotFollowed)
{
    const QString target = Folder.filePath("elsewhere.txt");
    ASSERT_TRUE(WriteFile(target, "keep me"));
    ASSERT_TRUE(QFile::link(target, Folder.filePath("a.txt")));
    const int fd = ConnectFromPeer();
    SentByScript out;
    Script([&, fd] {
        SendAll(fd, Offer("a.txt", 3));
        ReadUntil(fd, "\r\n");
        SendAll(fd, "new");
        ReadUntil(fd, "\r\n");
        close(fd);
        out.done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return out.done && Ended(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("end"));
    EXPECT_FALSE(QFileInfo(Folder.filePath("a.txt")).isSymLink());
    EXPECT_EQ(ReadFile(Folder.filePath("a.txt")), QByteArray("new"));
    EXPECT_EQ(ReadFile(target), QByteArray("keep me"));
}

TEST_F(FileTransfer, PathThatCannotBeRemovedIsErrorTwoAndStays)
{
    ASSERT_TRUE(QDir().mkdir(Folder.filePath("a.txt")));
    const int fd = ConnectFromPeer();
    std::atomic<bool> closed{false};
    Script([&, fd] {
        SendAll(fd, Offer("a.txt", 3));
        closed = SeesCloseWithoutData(fd);
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return closed && Ended(); }, kScriptWaitMs));
    EXPECT_EQ(Last("error")->a, 2);
    EXPECT_TRUE(QFileInfo(Folder.filePath("a.txt")).isDir());
}

TEST_F(FileTransfer, CloseWhileTheUserIsAskedIsSeenInsideTheQuestion)
{
    const int fd = ConnectFromPeer();
    std::atomic<bool> stop{false};
    int offers = 0;
    bool errorInside = false;
    OnOffer = [&](int s, QString&, bool& cancel) {
        ++offers;
        stop = true;
        // The user takes a while; meanwhile the sender repeats itself and then goes away.
        WaitUntil([&] { return Has("error"); }, 3000);
        errorInside = Has("error") && Last("error")->socket == s;
        cancel = false;
    };
    Script([&, fd] {
        SendAll(fd, Offer("a.txt", 3));
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SendAll(fd, Offer("a.txt", 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return offers > 0 && Ended(); }, kScriptWaitMs));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(errorInside);
    EXPECT_EQ(Last("error")->a, 0);
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

TEST_F(FileTransfer, OfferWhileLoggedOutIsRefusedSilently)
{
    Engine->Logout();
    const int fd = ConnectFromPeer();
    ASSERT_GE(fd, 0);
    std::atomic<bool> closed{false};
    Script([&, fd] {
        SendAll(fd, Offer("a.txt", 3));
        closed = SeesCloseWithoutData(fd);
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return closed.load(); }, kScriptWaitMs));
    EXPECT_TRUE(Events.empty());
}

// A peer that opens connections to the file port and never finishes their
// headers: only so many are kept, each only so long, and a transfer under way
// is neither counted nor cut, however long it pauses.
TEST_F(FileTransfer, UnfinishedHeadersAreCappedAndTimedOutWithoutTouchingATransfer)
{
    // A time-out of two seconds or more may come 5% early or late: the connections
    // that must outlast the transfer's own time-out have a longer one.
    constexpr int kTransferHeaderMs = 2500;
    constexpr int kTimeoutMs = 3000;
    // One that cannot come while the cap is looked at: what is kept then stays.
    constexpr int kOutOfReachMs = 600000;
    FileTestAccess::SetHeaderTimeout(*Engine, kTransferHeaderMs);
    const QByteArray content = RandomBytes(300000);
    const int transfer = ConnectFromPeer();
    ASSERT_GE(transfer, 0);
    // The transfer pauses after its first bytes until the test lets it go on; the
    // test's end lets it go too, whatever it was.
    std::promise<void> resume;
    Script([transfer, content, resumed = resume.get_future().share()] {
        SendAll(transfer, Offer("a.bin", content.size()));
        if (ReadUntil(transfer, "PVNFILESTART:OK\r\n").isEmpty())
            return;
        SendAll(transfer, content.left(1000));
        resumed.wait_for(std::chrono::minutes(1));
        SendAll(transfer, content.mid(1000));
        ReadUntil(transfer, "PVNFILEEND:\r\n");
        close(transfer);
    });
    ASSERT_TRUE(WaitUntil([&] { return Has("progress"); }, kScriptWaitMs));

    // The engine's backlog is short: each connection is made once the one before is
    // taken in, which the engine's first watch of its socket tells. The hook outlives
    // the test's body.
    const auto taken = std::make_shared<int>(0);
    FileTestAccess::SetSelectHook(*Engine, [taken, engine = Engine.get()](int fd, int) {
        *taken += !FileTestAccess::Watched(*engine, fd);
        return true;
    });
    const auto connectSilent = [&](int i, std::vector<int>& into) {
        const int before = *taken;
        const int fd = ConnectFromPeer();
        ASSERT_GE(fd, 0) << i;
        // Some begin a header, none ends it.
        if (i % 2)
            SendAll(fd, Offer("b.txt", 3).left(20));
        into.push_back(fd);
        ASSERT_TRUE(WaitUntil([&] { return *taken > before; }, kScriptWaitMs)) << i;
    };
    const auto closed = [](int fd) { return WaitReadable(fd, 0); };

    FileTestAccess::SetHeaderTimeout(*Engine, kOutOfReachMs);
    std::vector<int> silent;
    for (int i = 0; i < TParvaneNetwork::FileHeaderPendingMax + 3; ++i)
        ASSERT_NO_FATAL_FAILURE(connectSilent(i, silent));
    // All from one address, which may hold only so many of them: its oldest give way to its newest.
    const auto firstKept = silent.end() - TParvaneNetwork::FileHeaderPerPeerMax;
    ASSERT_TRUE(WaitUntil([&] { return std::all_of(silent.begin(), firstKept, closed); }, kScriptWaitMs));
    for (auto it = firstKept; it != silent.end(); ++it)
        EXPECT_FALSE(closed(*it)) << it - silent.begin();

    // As many more, with a time-out within reach: they push out the ones kept, and
    // past the time-out they are closed too, every one without an answer.
    FileTestAccess::SetHeaderTimeout(*Engine, kTimeoutMs);
    for (int i = 0; i < TParvaneNetwork::FileHeaderPerPeerMax; ++i)
        ASSERT_NO_FATAL_FAILURE(connectSilent(i, silent));
    ASSERT_TRUE(WaitUntil([&] { return std::all_of(silent.begin(), silent.end(), closed); },
                          kTimeoutMs + kScriptWaitMs));
    for (int fd : silent) {
        EXPECT_TRUE(SeesCloseWithoutData(fd, 0));
        close(fd);
    }
    // The transfer, paused all the while and past its own time-out, is still under way.
    EXPECT_FALSE(closed(transfer));
    EXPECT_FALSE(Ended());
    resume.set_value();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }, 10000));
    EXPECT_TRUE(Has("end"));
    EXPECT_FALSE(Has("error"));
    EXPECT_TRUE(ReadFile(Folder.filePath("a.bin")) == content);
    // Only the one offer was ever put to the user.
    EXPECT_EQ(
        std::count_if(Events.begin(), Events.end(), [](const FileEvent& e) { return e.kind == "offer"; }), 1);
}

// Offers left for a later answer: thirty-two wait in all, whoever sent them, well
// above a colleague's pile of reports for a user in a meeting; one address may
// hold more than half of them while there is room. When every place is taken, an
// offer from a third address makes the oldest offer of the address holding most
// give way, and its window hears why. A place that frees is taken by the next
// offer, and an offer from the address holding most is refused and reported.
TEST_F(FileTransfer, OffersWaitingForTheUserAreCappedInAllAndNotPerAddress)
{
    // The figure the program promises, not one read from the engine: a cap raised
    // or lowered must show here.
    constexpr int kInAll = 32;
    std::vector<int> waiting;
    OnOffer = [&](int s, QString& name, bool&) {
        waiting.push_back(s);
        name.clear();
    };
    std::vector<int> connections;
    const int offersFrom[] = {17, 15, 1};
    for (int a = 0; a < 3; ++a) {
        const QString source = QStringLiteral("198.18.3.%1").arg(a + 1);
        RunIp({"-n", FLan->NamespaceName(1), "addr", "replace", source + "/15", "dev", "eth0"});
        for (int i = 0; i < offersFrom[a]; ++i)
            EXPECT_TRUE(OfferWaits(source, waiting, connections)) << qPrintable(source) << " offer " << i;
    }
    EXPECT_EQ(static_cast<int>(waiting.size()), kInAll + 1);
    EXPECT_FALSE(Has("overflow"));
    // The first address's first offer gave way to the third address's.
    EXPECT_TRUE(SeesCloseWithoutData(connections.front(), 0));
    ASSERT_EQ(Count("error"), 1);
    EXPECT_EQ(Last("error")->socket, waiting.front());
    EXPECT_EQ(Last("error")->a, TParvaneNetwork::FileRecvErrorGaveWay);
    for (std::size_t i = 1; i < connections.size(); ++i)
        EXPECT_FALSE(WaitReadable(connections[i], 0)) << i;

    // The user refuses one: the next offer takes its place, and nothing else gives way.
    ASSERT_TRUE(Engine->FileRecvCancel(waiting[17]));
    ASSERT_TRUE(WaitUntil([&] { return WaitReadable(connections[17], 0); }, kScriptWaitMs));
    EXPECT_TRUE(OfferWaits(QStringLiteral("198.18.3.3"), waiting, connections));
    EXPECT_EQ(static_cast<int>(waiting.size()), kInAll + 2);
    EXPECT_EQ(Count("error"), 2);
    // The first address holds most, so its next offer is refused, and the user told.
    EXPECT_FALSE(OfferWaits(QStringLiteral("198.18.3.1"), waiting, connections));
    EXPECT_TRUE(SeesCloseWithoutData(connections.back(), 0));
    EXPECT_EQ(Count("overflow"), 1);
    EXPECT_EQ(Count("error"), 2);
    for (int fd : connections)
        close(fd);
}

// Every place taken, and one more offer comes: which waiting offer gives way to
// it, or whether it is refused. Addresses are named A to D; a listed one is one
// that a row of the peer table announced and whose log-in came from there.
struct OfferPlaceCase {
    const char* Name;
    std::vector<std::pair<char, int>> Fill; // offers from each address, in this order
    QString Listed;                         // the addresses a row announced
    int AnsweringFirst = 0;                 // the offers the user is answering, in the order they came
    int AnsweringCount = 0;
    char Newcomer = 'A';
    int GivesWay = -1;  // in the order the offers came; -1: the newcomer is refused
    QString Named = {}; // the addresses only named in the list of a row whose log-in came from elsewhere
};

void PrintTo(const OfferPlaceCase& c, std::ostream* os)
{
    *os << c.Name;
}

class OfferPlaces : public FileTransfer, public testing::WithParamInterface<OfferPlaceCase> {
protected:
    static QString AddressOf(char name) { return QStringLiteral("198.18.3.%1").arg(name - 'A' + 1); }
};

TEST_P(OfferPlaces, TheRightOfferGivesWayAndItsWindowIsToldWhy)
{
    const OfferPlaceCase& c = GetParam();
    std::vector<int> waiting;
    OnOffer = [&](int s, QString& name, bool&) {
        waiting.push_back(s);
        name.clear();
    };
    for (char name = 'A'; name <= 'D'; ++name) {
        RunIp({"-n", FLan->NamespaceName(1), "addr", "replace", AddressOf(name) + "/15", "dev", "eth0"});
        if (c.Listed.contains(QLatin1Char(name)))
            FileTestAccess::AddPeer(*Engine, QStringLiteral("PC-") + QLatin1Char(name), AddressOf(name), 0);
    }
    QString named;
    for (const QChar name : c.Named)
        named += AddressOf(name.toLatin1()) + QStringLiteral("\r\n");
    if (!named.isEmpty())
        FileTestAccess::LoginUserSet(*Engine, QStringLiteral("NAMER"), QStringLiteral("Parvane2"), named,
                                     QStringLiteral("名簿"), 2200, false, QString(), false, false, 0,
                                     QStringLiteral("198.18.99.1"));
    std::vector<int> connections;
    for (const auto& [name, count] : c.Fill) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(OfferWaits(AddressOf(name), waiting, connections)) << name << ' ' << i;
    }
    ASSERT_EQ(static_cast<int>(waiting.size()), TParvaneNetwork::FileOfferPendingMax);
    for (int i = c.AnsweringFirst; i < c.AnsweringFirst + c.AnsweringCount; ++i)
        ASSERT_TRUE(Engine->FileRecvAnswering(waiting[static_cast<std::size_t>(i)])) << i;

    const bool put = OfferWaits(AddressOf(c.Newcomer), waiting, connections);
    if (c.GivesWay < 0) {
        EXPECT_FALSE(put);
        EXPECT_EQ(Count("overflow"), 1);
        EXPECT_FALSE(Has("error"));
        EXPECT_TRUE(SeesCloseWithoutData(connections.back(), 0));
    } else {
        EXPECT_TRUE(put);
        EXPECT_FALSE(Has("overflow"));
        ASSERT_EQ(Count("error"), 1);
        EXPECT_EQ(Last("error")->socket, waiting[static_cast<std::size_t>(c.GivesWay)]);
        EXPECT_EQ(Last("error")->a, TParvaneNetwork::FileRecvErrorGaveWay);
        EXPECT_TRUE(SeesCloseWithoutData(connections[static_cast<std::size_t>(c.GivesWay)], 0));
    }
    for (int i = 0; i < TParvaneNetwork::FileOfferPendingMax; ++i) {
        if (i != c.GivesWay) {
            EXPECT_FALSE(WaitReadable(connections[static_cast<std::size_t>(i)], 0)) << "offer " << i;
        }
    }
    for (int fd : connections)
        close(fd);
}

const OfferPlaceCase kOfferPlaceCases[] = {
    {"TheOldestOfferOfTheAddressHoldingMostGivesWay", {{'A', 12}, {'B', 12}, {'C', 8}}, "", 0, 0, 'C', 0},
    {"AnAddressHoldingMostIsRefused", {{'A', 12}, {'B', 12}, {'C', 8}}, "", 0, 0, 'A', -1},
    // A place taken would only pass to an address then holding as many as the one it left.
    {"AnAddressThatWouldThenHoldAsManyIsRefused", {{'A', 16}, {'B', 15}, {'C', 1}}, "", 0, 0, 'B', -1},
    {"OneAddressHoldingEveryPlaceGivesWayToAnother", {{'A', 32}}, "", 0, 0, 'B', 0},
    {"AnOfferTheUserIsAnsweringIsPassedOver", {{'A', 12}, {'B', 12}, {'C', 8}}, "", 0, 1, 'C', 1},
    {"AnAddressWhoseOffersTheUserIsAllAnsweringKeepsThem",
     {{'A', 13}, {'B', 11}, {'C', 8}},
     "",
     0,
     13,
     'C',
     13},
    {"WhenTheUserIsAnsweringEveryOfferTheNextIsRefused", {{'A', 16}, {'B', 16}}, "", 0, 32, 'C', -1},
    {"AnUnlistedAddressGivesWayBeforeAListedOneHoldingMore", {{'A', 20}, {'B', 12}}, "A", 0, 0, 'C', 20},
    {"AListedNewcomerTakesTheUnlistedPlaceHoweverFewItsAddressHolds",
     {{'A', 31}, {'B', 1}},
     "AC",
     0,
     0,
     'C',
     31},
    {"AnUnlistedNewcomerLeavesListedOffersWhileAnUnlistedOneWaits",
     {{'A', 31}, {'B', 1}},
     "A",
     0,
     0,
     'C',
     -1},
    {"WithOnlyListedOffersWaitingTheAddressHoldingMostGivesWay", {{'A', 32}}, "A", 0, 0, 'C', 0},
    {"AmongListedAddressesTheOneHoldingMostGivesWay", {{'A', 20}, {'B', 12}}, "ABC", 0, 0, 'C', 0},
    // An address a log-in only names is not listed: a stranger's offer is refused rather
    // than take a place of the listed colleague's while the named one waits.
    {"AnAddressOnlyNamedInALogInIsNotListed", {{'A', 31}, {'B', 1}}, "A", 0, 0, 'C', -1, "BC"},
};

INSTANTIATE_TEST_SUITE_P(FileTransfer, OfferPlaces, testing::ValuesIn(kOfferPlaceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The user's answering is told only of an offer that waits for the answer.
TEST_F(FileTransfer, OnlyAWaitingOfferCanBeMarkedAsAnswered)
{
    std::vector<int> waiting;
    OnOffer = [&](int s, QString& name, bool&) {
        waiting.push_back(s);
        name.clear();
    };
    std::vector<int> connections;
    ASSERT_TRUE(OfferWaits(QString(), waiting, connections));
    EXPECT_TRUE(Engine->FileRecvAnswering(waiting.front()));
    ASSERT_TRUE(Engine->FileRecvCancel(waiting.front()));
    EXPECT_FALSE(Engine->FileRecvAnswering(waiting.front()));
    EXPECT_FALSE(Engine->FileRecvAnswering(12345));
    for (int fd : connections)
        close(fd);
}

// Connections that never send a header, from four addresses, fill every header
// slot: the next one, a colleague's, is taken all the same, and the oldest idle
// connection is closed in its place.
TEST_F(FileTransfer, WhenHeaderSlotsAreFullTheOldestIdleConnectionGivesWay)
{
    std::vector<int> idle;
    for (int a = 0; a < 4; ++a) {
        const QString source = QStringLiteral("198.18.4.%1").arg(a + 1);
        RunIp({"-n", FLan->NamespaceName(1), "addr", "replace", source + "/15", "dev", "eth0"});
        for (int i = 0; i < TParvaneNetwork::FileHeaderPendingMax / 4; ++i) {
            const int fd = ConnectFromPeer(source);
            ASSERT_GE(fd, 0) << qPrintable(source);
            idle.push_back(fd);
            TestSupport::PumpFor(10);
        }
    }
    TestSupport::PumpFor(100);
    for (int fd : idle)
        ASSERT_FALSE(WaitReadable(fd, 0));
    const int colleague = ConnectFromPeer();
    ASSERT_GE(colleague, 0);
    ASSERT_TRUE(SendAll(colleague, Offer("report.txt", 3)));
    ASSERT_TRUE(WaitUntil([&] { return Has("offer"); }, kScriptWaitMs));
    EXPECT_EQ(Last("offer")->file, QStringLiteral("report.txt"));
    EXPECT_TRUE(SeesCloseWithoutData(idle.front(), 0)) << "the oldest idle connection gives way";
    for (std::size_t i = 1; i < idle.size(); ++i)
        EXPECT_FALSE(WaitReadable(idle[i], 0)) << i;
    EXPECT_FALSE(Has("error"));
    for (int fd : idle)
        close(fd);
    close(colleague);
}

// One address that holds its share of the header slots, eight idle connections,
// gives way with its own oldest when it comes again: an idle connection of another
// address stays, though it came first and the slots are not all taken.
TEST_F(FileTransfer, AnAddressAtItsShareOfHeaderSlotsGivesWayWithItsOwnOldest)
{
    // The figure the program promises, not one read from the engine.
    constexpr int kShare = 8;
    const QString first = QStringLiteral("198.18.4.1");
    const QString second = QStringLiteral("198.18.4.2");
    for (const QString& source : {first, second})
        RunIp({"-n", FLan->NamespaceName(1), "addr", "replace", source + "/15", "dev", "eth0"});
    const int other = ConnectFromPeer(second);
    ASSERT_GE(other, 0);
    TestSupport::PumpFor(10);
    std::vector<int> own;
    for (int i = 0; i <= kShare; ++i) {
        const int fd = ConnectFromPeer(first);
        ASSERT_GE(fd, 0) << i;
        own.push_back(fd);
        TestSupport::PumpFor(10);
    }
    EXPECT_TRUE(SeesCloseWithoutData(own.front()));
    TestSupport::PumpFor(100);
    EXPECT_FALSE(WaitReadable(other, 0)) << "the other address's connection gave way";
    for (std::size_t i = 1; i < own.size(); ++i)
        EXPECT_FALSE(WaitReadable(own[i], 0)) << i;
    for (int fd : own)
        close(fd);
    close(other);
}

// A connection that has not sent a whole header within five seconds is closed
// without an answer, whether it sent nothing or half a header.
TEST_F(FileTransfer, AConnectionWithoutAWholeHeaderIsClosedAfterFiveSeconds)
{
    // The time the program promises, not one read from the engine; the wait allows
    // for a loaded machine whose timers fire late.
    constexpr int kHeaderTimeoutMs = 5000;
    constexpr int kLateTimerMs = 5000;
    const int silent = ConnectFromPeer();
    const int half = ConnectFromPeer();
    ASSERT_GE(silent, 0);
    ASSERT_GE(half, 0);
    ASSERT_TRUE(SendAll(half, Offer("a.txt", 3).left(20)));
    EXPECT_TRUE(WaitUntil([&] { return WaitReadable(silent, 0) && WaitReadable(half, 0); },
                          kHeaderTimeoutMs + kLateTimerMs));
    EXPECT_TRUE(SeesCloseWithoutData(silent, 0));
    EXPECT_TRUE(SeesCloseWithoutData(half, 0));
    EXPECT_FALSE(Has("offer"));
    close(silent);
    close(half);
}

// An accepted offer starts at once, however many later offers wait for the user;
// a file that the first one made meanwhile is asked about again, not replaced.
TEST_F(FileTransfer, AnAcceptedOfferRunsWhileALaterOneWaitsAndItsFileIsNotReplacedUnasked)
{
    std::vector<int> waiting;
    OnOffer = [&](int s, QString& name, bool&) {
        waiting.push_back(s);
        name.clear();
    };
    const int first = ConnectFromPeer();
    const int second = ConnectFromPeer();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    SentByScript one, two;
    Script([&, first] {
        SendAll(first, Offer("same.txt", 5));
        one.answer = ReadUntil(first, "\r\n");
        SendAll(first, "first");
        one.sawEnd = ReadUntil(first, "\r\n") == "PVNFILEEND:\r\n";
        close(first);
        one.done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return waiting.size() == 1; }, kScriptWaitMs));
    Script([&, second] {
        SendAll(second, Offer("same.txt", 6));
        two.answer = ReadUntil(second, "\r\n");
        SendAll(second, "second");
        two.sawEnd = ReadUntil(second, "\r\n") == "PVNFILEEND:\r\n";
        close(second);
        two.done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return waiting.size() == 2; }, kScriptWaitMs));
    const QString path = Folder.filePath("same.txt");
    EXPECT_EQ(Engine->FileRecvAccept(waiting[0], path, false),
              TParvaneNetwork::TFileRecvAcceptResult::Accepted);
    ASSERT_TRUE(WaitUntil([&] { return one.done && Has("end"); }, kScriptWaitMs));
    EXPECT_EQ(one.answer, QByteArray("PVNFILESTART:OK\r\n"));
    EXPECT_TRUE(one.sawEnd);
    EXPECT_FALSE(two.done);

    EXPECT_EQ(Engine->FileRecvAccept(waiting[1], path, false),
              TParvaneNetwork::TFileRecvAcceptResult::Exists);
    EXPECT_EQ(ReadFile(path), QByteArray("first"));
    EXPECT_EQ(Engine->FileRecvAccept(waiting[1], path, true),
              TParvaneNetwork::TFileRecvAcceptResult::Accepted);
    ASSERT_TRUE(WaitUntil([&] { return two.done && Events.back().kind == "end"; }, kScriptWaitMs));
    EXPECT_TRUE(two.sawEnd);
    EXPECT_EQ(ReadFile(path), QByteArray("second"));
    EXPECT_EQ(Engine->FileRecvAccept(waiting[1], path, true), TParvaneNetwork::TFileRecvAcceptResult::Ended);
}

// Another reception still writing to a path cannot lose its file to a replace.
TEST_F(FileTransfer, ReplacingAFileAnotherReceptionWritesIsErrorTwo)
{
    std::vector<int> waiting;
    OnOffer = [&](int s, QString& name, bool&) {
        waiting.push_back(s);
        name.clear();
    };
    const int first = ConnectFromPeer();
    const int second = ConnectFromPeer();
    std::atomic<bool> release{false};
    // A failed assertion must not leave the first peer waiting for ever.
    const struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } releaseAtTheEnd{release};
    std::atomic<bool> secondClosed{false};
    Script([&, first] {
        SendAll(first, Offer("same.txt", 10));
        ReadUntil(first, "\r\n");
        SendAll(first, "half!");
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SendAll(first, "done!");
        ReadUntil(first, "\r\n");
        close(first);
    });
    // The second offer comes once the first waits, so that the first is the one accepted.
    ASSERT_TRUE(WaitUntil([&] { return waiting.size() == 1; }, kScriptWaitMs));
    Script([&, second] {
        SendAll(second, Offer("same.txt", 3));
        secondClosed = SeesCloseWithoutData(second);
        close(second);
    });
    ASSERT_TRUE(WaitUntil([&] { return waiting.size() == 2; }, kScriptWaitMs));
    const QString path = Folder.filePath("same.txt");
    ASSERT_EQ(Engine->FileRecvAccept(waiting[0], path, false),
              TParvaneNetwork::TFileRecvAcceptResult::Accepted);
    ASSERT_TRUE(WaitUntil([&] { return Has("progress"); }, kScriptWaitMs));
    EXPECT_EQ(Engine->FileRecvAccept(waiting[1], path, true), TParvaneNetwork::TFileRecvAcceptResult::Ended);
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->socket, waiting[1]);
    EXPECT_EQ(Last("error")->a, TParvaneNetwork::FileRecvErrorFile);
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return secondClosed && Events.back().kind == "end"; }, kScriptWaitMs));
    EXPECT_EQ(ReadFile(path), QByteArray("half!done!"));
}

// A peer that stops half-way, or never ends, no longer holds its transfer for ever:
// past the stall time it ends as the peer's close would end it.
TEST_F(FileTransfer, ReceptionThatStallsEndsAsByTheClose)
{
    FileTestAccess::SetStallTime(*Engine, 400);
    const int fd = ConnectFromPeer();
    ASSERT_GE(fd, 0);
    std::atomic<bool> closedOnUs{false};
    Script([&, fd] {
        SendAll(fd, Offer("stalled.bin", 10000));
        ReadUntil(fd, "\r\n");
        SendAll(fd, RandomBytes(5000));
        // Nothing more, and no close: only the engine can end it.
        closedOnUs = SeesCloseWithoutData(fd, kScriptWaitMs);
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return closedOnUs && Ended(); }, kScriptWaitMs + 2000));
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->a, TParvaneNetwork::FileRecvErrorClosed);
    EXPECT_FALSE(QFileInfo::exists(Folder.filePath("stalled.bin")));
}

// A transfer that takes several times the stall time but never stops moving is no
// stall: it ends in success, whichever way the file goes.
enum class SlowSide { PeerSends, PeerReceives };

class SlowTransfer : public FileTransfer, public testing::WithParamInterface<SlowSide> {};

TEST_P(SlowTransfer, ThatKeepsMovingEndsInSuccess)
{
    static constexpr int kStallMs = 400;
    static constexpr int kPieces = 12;
    static constexpr int kPieceBytes = 4096;
    // Between pieces: a third of the stall time, so the whole takes four times it.
    static constexpr int kPauseMs = kStallMs / 3;
    FileTestAccess::SetStallTime(*Engine, kStallMs);
    const QByteArray content = RandomBytes(kPieces * kPieceBytes);
    if (GetParam() == SlowSide::PeerSends) {
        const int fd = ConnectFromPeer();
        ASSERT_GE(fd, 0);
        Script([content, fd] {
            SendAll(fd, Offer("slow.bin", content.size()));
            if (!ReadUntil(fd, "PVNFILESTART:OK\r\n").isEmpty()) {
                for (int i = 0; i < kPieces; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
                    SendAll(fd, content.mid(i * kPieceBytes, kPieceBytes));
                }
                ReadUntil(fd, "PVNFILEEND:\r\n");
            }
            close(fd);
        });
        ASSERT_TRUE(WaitUntil([&] { return Ended(); }, kScriptWaitMs + kPieces * kPauseMs));
        EXPECT_FALSE(Has("error"));
        EXPECT_TRUE(ReadFile(Folder.filePath("slow.bin")) == content);
        return;
    }
    const QString path = Folder.filePath("slow.bin");
    ASSERT_TRUE(WriteFile(path, content));
    const int listener = ListenIn(1);
    // A small receive buffer, which the accepted connection inherits: what the peer
    // has not read yet waits in the sender's socket.
    int small = kPieceBytes;
    ASSERT_EQ(setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    KnowPeer(FLan->Address(1));
    // The script owns what it reads: a failed assertion below leaves it running a while.
    auto got = std::make_shared<QByteArray>();
    Script([content, got, listener] {
        const int fd = AcceptOne(listener);
        if (fd < 0)
            return;
        ReadUntil(fd, "\\|\r\n");
        SendAll(fd, "PVNFILESTART:OK\r\n");
        while (got->size() < content.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
            const QByteArray piece =
                ReadExactly(fd, std::min<qint64>(kPieceBytes, content.size() - got->size()));
            if (piece.isEmpty())
                break;
            *got += piece;
        }
        SendAll(fd, "PVNFILEEND:\r\n");
        SeesCloseWithoutData(fd);
        close(fd);
    });
    const int id = Engine->FileSend(path, QString(), FLan->Address(1), "Parvane2");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }, kScriptWaitMs + 4 * kPieces * kPauseMs));
    EXPECT_FALSE(Has("error"));
    EXPECT_TRUE(Has("end"));
    for (std::thread& t : Scripts)
        t.join();
    Scripts.clear();
    EXPECT_TRUE(*got == content);
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, SlowTransfer,
                         testing::Values(SlowSide::PeerSends, SlowSide::PeerReceives),
                         [](const testing::TestParamInfo<SlowSide>& info) {
                             return std::string(info.param == SlowSide::PeerSends ? "PeerSends"
                                                                                  : "PeerReceives");
                         });

enum class ReceiverStall { StopsReading, NeverSendsTheEndLine };

class FileSendStalled : public FileTransfer, public testing::WithParamInterface<ReceiverStall> {};

TEST_P(FileSendStalled, EndsAsByTheClose)
{
    FileTestAccess::SetStallTime(*Engine, 400);
    const bool stopsReading = GetParam() == ReceiverStall::StopsReading;
    const qint64 size = stopsReading ? 64 * 1024 * 1024 : 1000;
    const QString path = Folder.filePath("big.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<bool> ended{false};
    std::atomic<bool> scriptDone{false};
    // The receiver holds on to the connection, silent, until the sender has given up.
    Script([&, listener, stopsReading] {
        const int fd = AcceptOne(listener);
        if (fd >= 0) {
            ReadUntil(fd, "\\|\r\n");
            SendAll(fd, "PVNFILESTART:OK\r\n");
            ReadExactly(fd, stopsReading ? 100000 : 1000);
            for (int i = 0; i < 1000 && !ended; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(fd);
        }
        scriptDone = true;
    });
    const int id = Engine->FileSend(path, QString(), FLan->Address(1), "Parvane2");
    ASSERT_GT(id, 0);
    const bool endedInTime = WaitUntil([&] { return Ended(); }, 6000);
    ended = true;
    ASSERT_TRUE(WaitUntil([&] { return scriptDone.load(); }, kScriptWaitMs + 4000));
    ASSERT_TRUE(endedInTime);
    ASSERT_TRUE(Has("error"));
    EXPECT_EQ(Last("error")->socket, id);
    EXPECT_EQ(Last("error")->a, TParvaneNetwork::FileSendErrorClosed);
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, FileSendStalled,
                         testing::Values(ReceiverStall::StopsReading, ReceiverStall::NeverSendsTheEndLine),
                         [](const testing::TestParamInfo<ReceiverStall>& info) {
                             return std::string(info.param == ReceiverStall::StopsReading
                                                    ? "StopsReading"
                                                    : "NeverSendsTheEndLine");
                         });

// A handler that waits in an event loop of its own (a box telling the user that
// one transfer ended) holds up no other transfer: one that was sending goes on
// inside that loop and ends there.
TEST_F(FileTransfer, ATransferGoesOnWhileAnotherOnesEventWaitsInAnEventLoop)
{
    // Long enough that the other transfer's end comes while this one still sends.
    const qint64 size = qint64(1) << 30;
    const QString path = Folder.filePath("long.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    std::atomic<qint64> received{0};
    std::atomic<bool> receiverDone{false};
    // Takes everything as fast as it comes and keeps none of it.
    Script([&, listener, size] {
        const int fd = AcceptOne(listener);
        if (fd >= 0) {
            ReadUntil(fd, "\\|\r\n");
            SendAll(fd, "PVNFILESTART:OK\r\n");
            std::vector<char> buffer(1 << 20);
            while (received < size && WaitReadable(fd, kScriptWaitMs)) {
                const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                received += n;
            }
            SendAll(fd, "PVNFILEEND:\r\n");
            SeesCloseWithoutData(fd);
            close(fd);
        }
        receiverDone = true;
    });
    const int sending = Engine->FileSend(path, QString(), FLan->Address(1), "Parvane2");
    ASSERT_GT(sending, 0);
    ASSERT_TRUE(WaitUntil([&] { return Has("progress"); }, kScriptWaitMs));

    // Each short reception's end waits a while in a loop of its own; the long
    // transfer moves on inside every one of them.
    constexpr int kShort = 8;
    int ends = 0;
    std::vector<qint64> movedInside;
    const auto sent = [&] {
        const FileEvent* last = nullptr;
        for (const FileEvent& e : Events) {
            if (e.socket == sending && (e.kind == "progress" || e.kind == "end"))
                last = &e;
        }
        return last == nullptr ? qint64(0) : last->kind == "end" ? size : last->a;
    };
    Engine->OnFileRecvEnd = [&](TParvaneNetwork*, int, const TPVNPeer&, const QString&) {
        ++ends;
        const qint64 before = sent();
        if (before >= size)
            return;
        // Until the long one has moved, however slowly a loaded machine lets its reader run;
        // one that cannot move in here never does.
        TestSupport::WaitUntil([&] { return sent() > before; }, kScriptWaitMs);
        movedInside.push_back(sent() - before);
    };
    for (int i = 0; i < kShort; ++i) {
        const int fd = ConnectFromPeer();
        ASSERT_GE(fd, 0);
        Script([&, fd, i] {
            SendAll(fd, Offer(QStringLiteral("short%1.txt").arg(i), 3));
            ReadUntil(fd, "\r\n");
            SendAll(fd, "abc");
            ReadUntil(fd, "\r\n");
            close(fd);
        });
        ASSERT_TRUE(WaitUntil([&] { return ends == i + 1; }, 30000));
        if (sent() >= size)
            break;
    }
    ASSERT_FALSE(movedInside.empty());
    for (std::size_t i = 0; i < movedInside.size(); ++i)
        EXPECT_GT(movedInside[i], 0) << i;
    ASSERT_TRUE(WaitUntil([&] { return receiverDone.load(); }, 60000));
    EXPECT_EQ(received.load(), size);
}

// The close of a short reception is noticed in the same turn of the loop in which a
// long transfer hands the loop back, so the long one's notice to go on waits behind
// it. A handler of that end waiting in a loop of its own, where nothing new happens,
// still sees the long one go on.
TEST_F(FileTransfer, ATransferWhoseNoticeWaitsBehindAnotherOnesEventGoesOnInItsLoop)
{
    const qint64 size = qint64(256) << 20;
    const QString path = Folder.filePath("long.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    const int listener = ListenIn(1);
    KnowPeer(FLan->Address(1));
    auto shortAtItsEnd = std::make_shared<std::atomic<bool>>(false);
    auto shortLetGo = std::make_shared<std::atomic<bool>>(false);
    // The short one's sender has all of it through and holds the connection a while.
    const int fd = ConnectFromPeer();
    ASSERT_GE(fd, 0);
    Script([fd, shortAtItsEnd, shortLetGo] {
        SendAll(fd, Offer(QStringLiteral("short.txt"), 3));
        ReadUntil(fd, "\r\n");
        SendAll(fd, "abc");
        ReadUntil(fd, "\r\n");
        *shortAtItsEnd = true;
        for (int i = 0; i < 1000 && !*shortLetGo; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(fd);
    });
    ASSERT_TRUE(WaitUntil([&] { return shortAtItsEnd->load(); }, kScriptWaitMs));
    ASSERT_TRUE(Has("offer"));
    const int shortId = Last("offer")->socket;
    // The long one's receiver takes everything as it comes.
    Script([listener, size, shortLetGo] {
        const int in = AcceptOne(listener);
        if (in < 0)
            return;
        ReadUntil(in, "\\|\r\n");
        SendAll(in, "PVNFILESTART:OK\r\n");
        std::vector<char> buffer(1 << 20);
        qint64 received = 0;
        while (received < size && WaitReadable(in, kScriptWaitMs)) {
            const ssize_t n = recv(in, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            received += n;
        }
        close(in);
    });
    const int sending = Engine->FileSend(path, QString(), FLan->Address(1), "Parvane2");
    ASSERT_GT(sending, 0);
    qint64 sent = 0;
    bool closeNoticed = false;
    OnProgress = [&](int s, qint64 done) {
        if (s != sending)
            return;
        sent = done;
        // In the middle of the long one's turn, which then runs past its length and hands the loop back.
        if (!closeNoticed) {
            closeNoticed = FileTestAccess::CloseNoticed(*Engine, shortId);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    };
    std::optional<qint64> movedInside;
    Engine->OnFileRecvEnd = [&](TParvaneNetwork*, int, const TPVNPeer&, const QString&) {
        const qint64 before = sent;
        TestSupport::WaitUntil([&] { return sent > before; }, kScriptWaitMs);
        movedInside = sent - before;
    };
    ASSERT_TRUE(WaitUntil([&] { return movedInside.has_value(); }, kScriptWaitMs + 8000));
    EXPECT_TRUE(closeNoticed);
    EXPECT_GT(*movedInside, 0);
    *shortLetGo = true;
    OnProgress = nullptr;
    Engine->FileSendCancel(sending);
}

// Out of descriptors, a connection waiting on the file port cannot be taken: the
// engine tries again now and then instead of at once and for ever, and takes it
// once a descriptor is free.
TEST_F(FileTransfer, AcceptThatFailsForWantOfDescriptorsIsTriedAgainLater)
{
    std::vector<int> offers;
    OnOffer = [&](int s, QString& name, bool&) {
        offers.push_back(s);
        name.clear();
    };
    const int fd = ConnectFromPeer();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, Offer("a.txt", 3)));
    // Every descriptor below the limit taken.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const QString& name :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System))
        highest = std::max(highest, name.toInt());
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int f; (f = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(f);
    TestSupport::PumpFor(1500);
    const int failures = FileTestAccess::AcceptFailures(*Engine);
    for (int f : fillers)
        close(f);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_GE(failures, 1);
    // A pause between tries, not a try on every turn of the loop.
    EXPECT_LE(failures, 10);
    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(WaitUntil([&] { return offers.size() == 1; }, kScriptWaitMs));
    close(fd);
}

} // namespace
