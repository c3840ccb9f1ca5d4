// Fuzzes the file-transfer stream as a peer drives it: on the receiving side the
// offer header, the data and the close; on the sending side the receiver's
// answers. The transfer socket is a descriptor of /dev/null that the engine owns
// and closes; its reads and sends go through the engine's stream hooks to this
// target. The input format is told in FileStreamFuzzer.h.
#include "FileStreamFuzzer.h"

#include "FuzzAccess.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileStreamFuzz;
using Access = TParvaneNetworkFuzzAccess;

namespace {

// A send that would block this often in a row finds room, as the engine's wait would.
constexpr int kBlockedSendsUntilRoom = 3;
// The room given when a blocked send is finally let through, after kBlockedSendsUntilRoom tries.
constexpr qint64 kRoomAfterWait = 4096;
// A nonzero ReadCap limits one read to ReadCap times 61 bytes, and 0 means no limit. For example,
// an argument of 3 allows at most 183 bytes per read.
constexpr int kReadCapUnit = 61;
// Recognised anywhere in the bytes the receiving engine has sent, so it is found even when it
// arrives split across several sends.
const QByteArray kAcceptLine = QByteArrayLiteral("PVNFILESTART:OK\r\n");
const QByteArray kEndLine = QByteArrayLiteral("PVNFILEEND:\r\n");
const QByteArray kHeaderEnd = QByteArrayLiteral("&|\\|\r\n");

// The fuzzed far end of the transfer socket. It holds what the peer will send next, a record of
// every byte moved in each direction, and the send conditions the input chose.
struct Peer {
    QByteArray Pending;     // sent by the peer, not read yet
    QByteArray Delivered;   // everything the engine has read
    QByteArray Written;     // everything the engine has sent
    // Filled only once Accepted is set. On the receiving side it is the stream the finished file
    // is compared against.
    QByteArray AfterAccept; // what the receiving engine read after it had accepted
    // Set by Send once the accept line appears in Written, so later reads count as file data.
    bool Accepted = false;
    // Set by an orderly close. From then on an empty Pending reads as end of stream (0) instead of
    // EAGAIN.
    bool EndOnEmpty = false;
    // A one-shot failure: only the next send fails with EPIPE, and SendFailed keeps a record of
    // it.
    bool FailNextSend = false;
    bool SendFailed = false;
    qint64 Budget = -1; // bytes a send may still take; -1 without limit
    // Consecutive blocked sends. It resets on any send that writes.
    int Blocked = 0;
    int ReadCap = 0;
    // The sending side hears nothing from its socket until the connect has been reported.
    bool Connected = true;
};

// Records what the handlers saw. It is checked after the engine has been destroyed.
struct Outcome {
    // What the next start or progress handler does to the transfer: -1 nothing.
    int React = -1;
    int Offers = 0;
    int Ends = 0;
    int Errors = 0;
    int LastError = -1;
    qint64 LastProgress = 0;
    // The path the start handler handed back, which CheckReceived inspects afterwards.
    QString Path;
    qint64 OfferedSize = 0;
};

// Created once per process and reused by every input. CleanFolder empties it between inputs.
QString gFolder;
Outcome* gOutcome = nullptr;

void PrepareFolder()
{
    // Makes the call idempotent, so the folder is created only once.
    if (!gFolder.isEmpty())
        return;
    const char* shm = "/dev/shm";
    // mkdtemp replaces the XXXXXX in place, so the buffer ends up holding the real folder name.
    // /dev/shm is used if writable, otherwise /tmp.
    QByteArray pattern = QByteArray(access(shm, W_OK) == 0 ? shm : "/tmp") + "/pvfuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        Fuzz::Fail("cannot make the download folder");
    gFolder = QString::fromLocal8Bit(pattern);
    // The folder goes with the process.
    std::atexit([] { QDir(gFolder).removeRecursively(); });
}

QString InFolder(const char* name)
{
    return gFolder + QLatin1Char('/') + QLatin1String(name);
}

// Removes what the previous input may have left behind. rmdir takes the folder away only if it is
// empty.
void CleanFolder()
{
    QFile::remove(InFolder("received"));
    QFile::remove(InFolder("sent"));
    QDir().rmdir(InFolder("folder"));
}

// Stands in for a nonblocking recv. With nothing pending it gives EAGAIN, or 0 after an orderly
// close. Otherwise it hands over at most length bytes, further capped by ReadCap, and records them
// as delivered.
qint64 Recv(Peer& peer, char* buffer, qint64 length)
{
    if (peer.Pending.isEmpty()) {
        if (peer.EndOnEmpty)
            return 0;
        errno = EAGAIN;
        return -1;
    }
    qint64 n = std::min<qint64>(length, peer.Pending.size());
    if (peer.ReadCap > 0)
        n = std::min<qint64>(n, peer.ReadCap * kReadCapUnit);
    memcpy(buffer, peer.Pending.constData(), static_cast<size_t>(n));
    const QByteArray got = peer.Pending.left(n);
    peer.Pending.remove(0, n);
    peer.Delivered += got;
    // Accepted is set by Send, so only bytes read after the accept line went out count as the
    // file's.
    if (peer.Accepted)
        peer.AfterAccept += got;
    return n;
}

// Stands in for a nonblocking send. With Budget 0 it fails twice with EAGAIN, and on the third
// call it gets 4096 bytes of room. A larger length then gives a partial write, as a full socket
// buffer would.
qint64 Send(Peer& peer, const char* data, qint64 length)
{
    if (peer.FailNextSend) {
        peer.FailNextSend = false;
        peer.SendFailed = true;
        errno = EPIPE;
        return -1;
    }
    if (peer.Budget == 0) {
        if (++peer.Blocked < kBlockedSendsUntilRoom) {
            errno = EAGAIN;
            return -1;
        }
        peer.Budget = kRoomAfterWait;
    }
    peer.Blocked = 0;
    // A negative Budget writes everything, and a positive one writes at most what remains of it.
    const qint64 n = peer.Budget < 0 ? length : std::min(length, peer.Budget);
    if (peer.Budget > 0)
        peer.Budget -= n;
    peer.Written.append(data, n);
    // The whole Written buffer is searched, so an accept line spread over two sends is still
    // found.
    if (peer.Written.contains(kAcceptLine))
        peer.Accepted = true;
    return n;
}

QByteArray FileContent(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsRegularFile(const QString& path)
{
    struct stat info {};
    // lstat does not follow a symbolic link, and a folder or a missing path gives false.
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Lets the receive-start handler run one more input command while it is still asking, as if data
// came in during the question.
struct Stage {
    TParvaneNetwork* Engine;
    Peer* ThePeer;
    Fuzz::Reader* In;
    int Fd;
    int Id;
};
// Set only while the command loop of LLVMFuzzerTestOneInput runs.
Stage* gStage = nullptr;

// Runs one command: the high bits choose the operation and the low bits give its argument.
void RunOne(Fuzz::Reader& in, TParvaneNetwork& e, Peer& peer, int fd, int id, bool sending)
{
    const int c = in.Byte();
    const int op = c >> kOpShift;
    const int arg = c & kArgMask;
    // Operations 0 to 3 append peer bytes and set the read cap. The engine hears of them only once
    // the connection is reported, and until then the bytes wait in Pending.
    if (op <= 3) {
        peer.Pending += in.Bytes(static_cast<std::size_t>(in.Word()));
        peer.ReadCap = arg;
        if (peer.Connected)
            Access::ReadReady(e, fd);
    } else if (op == kOpRead) {
        peer.ReadCap = arg;
        if (peer.Connected)
            Access::ReadReady(e, fd);
    } else if (op == kOpClose) {
        if (!peer.Connected) {
            // A peer that never answered the connect: it fails, as a refusal would.
            peer.Connected = true;
            Access::Connected(e, fd, TParvaneNetwork::WSAECONNREFUSED);
        } else if (arg % 2 == 0) {
            Access::Closed(e, fd);
        } else {
            peer.EndOnEmpty = true;
            Access::ReadReady(e, fd);
        }
    } else if (op == kOpLocal) {
        // The low three bits choose the local action, reduced modulo kLocalCount. The remaining
        // bits are its parameter.
        const int parameter = arg >> 3;
        switch ((arg & 7) % kLocalCount) {
        case kCancel:
            if (sending)
                e.FileSendCancel(id);
            else
                e.FileRecvCancel(id);
            break;
        case kLogout:
            e.Logout();
            break;
        case kNextSendFails:
            peer.FailNextSend = true;
            break;
        case kBlockSends:
            // A parameter of 0 makes sends block at once. For example, 5 allows 5000 bytes before
            // sends block.
            peer.Budget = parameter * 1000;
            break;
        case kReactInEvent:
            // Only the low bit is used: 0 cancels and 1 logs out, the next time a start or
            // progress handler runs.
            gOutcome->React = parameter & 1;
            break;
        case kConnected: {
            // The low two bits of the parameter pick the reported result, where 0 means success.
            static const int kResults[] = {0, TParvaneNetwork::WSAECONNREFUSED, TParvaneNetwork::WSAETIMEDOUT,
                                           TParvaneNetwork::WSAENETDOWN};
            // Only the sending side waits for a connect, and only the first report counts.
            if (sending && !peer.Connected) {
                peer.Connected = true;
                Access::Connected(e, fd, kResults[parameter & 3]);
            }
            break;
        }
        default:
            break;
        }
    } else {
        // Widens the budget by (arg + 1) * 512 bytes unless it is unlimited. For example, arg 1
        // adds 1024 bytes, then the engine is told it may write.
        if (peer.Budget >= 0)
            peer.Budget += (arg + 1) * 512;
        if (peer.Connected)
            Access::WriteReady(e, fd);
    }
}

// The user cancels or logs out while the engine is inside its own event.
void ReactInEvent(TParvaneNetwork& e, Outcome& out, int id, bool sending)
{
    // Cleared before acting, so the cancel or logout runs only once even if it raises another
    // event.
    const int react = out.React;
    out.React = -1;
    if (react == 0)
        sending ? e.FileSendCancel(id) : e.FileRecvCancel(id);
    else if (react == 1)
        e.Logout();
}

// Each handler checks what the engine passes to the application. The start handler also carries
// out the scene's answer to the offer.
void BindReceiving(TParvaneNetwork& e, Outcome& out, Answer answer)
{
    e.OnFileRecvStart = [&out, answer](TParvaneNetwork* s, int id, const TPVNPeer& p, QString& name,
                                       qint64 size, const QString& comment, bool& cancel) {
        ++out.Offers;
        out.OfferedSize = size;
        Fuzz::Check(size > 0, "an offer of no bytes reached the application");
        // The engine must hand over a name that is a single path component and not a directory
        // reference.
        Fuzz::Check(!name.isEmpty() && !name.contains(QLatin1Char('/')) &&
                        !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
                        name != QLatin1String(".."),
                    "an offered name that is no plain file name reached the application");
        // The header's separator must have been split off every field before the fields are passed
        // on.
        for (const QString* field : {&p.HandleName, &p.MachineName, &p.Discrimination, &comment})
            Fuzz::Check(!field->contains(QLatin1String("&|")), "a header field kept a separator");
        switch (answer) {
        case kRefuse:
            cancel = true;
            return;
        // The chosen path lies in a folder that does not exist.
        case kAcceptIntoMissingFolder:
            name = InFolder("missing/received");
            break;
        case kAcceptOverExisting: {
            name = InFolder("received");
            // A file of other content already sits at the path, so a finished transfer must
            // replace it, which CheckReceived checks by size and bytes.
            QFile old(name);
            if (old.open(QIODevice::WriteOnly))
                old.write("an older file of another size");
            break;
        }
        case kAcceptOntoFolder:
            name = InFolder("folder");
            // A folder sits at the chosen path, and CheckReceived requires it to be left there.
            QDir().mkdir(name);
            break;
        case kLogoutWhileAsked:
            name = InFolder("received");
            s->Logout();
            break;
        case kCancelWhileAsked:
            name = InFolder("received");
            s->FileRecvCancel(id);
            break;
        case kAcceptAfterNestedRead:
            name = InFolder("received");
            // Runs one more input command nested inside the question, unless the input has run
            // out.
            if (gStage && !gStage->In->AtEnd())
                RunOne(*gStage->In, *gStage->Engine, *gStage->ThePeer, gStage->Fd, gStage->Id, false);
            break;
        default:
            name = InFolder("received");
            break;
        }
        // Records the final name, whatever the answer changed it to.
        out.Path = name;
    };
    e.OnFileRecving = [&out](TParvaneNetwork* s, int id, const TPVNPeer&, const QString&, qint64 got,
                             qint64 size) {
        // Progress must stop once an end or error has been reported, and each report must exceed
        // the last.
        Fuzz::Check(out.Ends + out.Errors == 0, "progress after the end");
        Fuzz::Check(got > out.LastProgress && got <= size && size == out.OfferedSize,
                    "progress that does not move forward within the offered size");
        out.LastProgress = got;
        ReactInEvent(*s, out, id, false);
    };
    e.OnFileRecvEnd = [&out](TParvaneNetwork*, int, const TPVNPeer&, const QString&) { ++out.Ends; };
    e.OnErrorFileRecv = [&out](TParvaneNetwork*, int, const TPVNPeer&, const QString&, int error) {
        ++out.Errors;
        out.LastError = error;
    };
}

// The start and progress handlers also give the input a chance to cancel or log out from inside
// the engine's own event.
void BindSending(TParvaneNetwork& e, Outcome& out, qint64 size)
{
    e.OnFileSendStart = [&out](TParvaneNetwork* s, int id, const TPVNPeer&, const QString&) {
        ++out.Offers;
        ReactInEvent(*s, out, id, true);
    };
    e.OnFileSending = [&out, size](TParvaneNetwork* s, int id, const TPVNPeer&, const QString&, qint64 sent,
                                   qint64 total) {
        Fuzz::Check(out.Ends + out.Errors == 0, "progress after the end");
        Fuzz::Check(sent > out.LastProgress && sent <= total && total == size,
                    "progress that does not move forward within the file size");
        out.LastProgress = sent;
        ReactInEvent(*s, out, id, true);
    };
    e.OnFileSendEnd = [&out](TParvaneNetwork*, int, const TPVNPeer&, const QString&) { ++out.Ends; };
    e.OnErrorFileSend = [&out](TParvaneNetwork*, int, const TPVNPeer&, const QString&, int error) {
        ++out.Errors;
        out.LastError = error;
    };
    // Only one descriptor exists here, so a move to another socket cannot be followed.
    e.OnFileSendSocketChange = [](TParvaneNetwork*, int, int) {
        Fuzz::Fail("a transfer moved to a new socket, which this target has not got");
    };
}

// Checks that an accepted offer ended once, that the header was not read as data, and what the end
// left on disk.
void CheckReceived(const Peer& peer, const Outcome& out, Answer answer)
{
    Fuzz::Check(out.Ends + out.Errors <= 1, "a transfer ended twice");
    // A refused offer may end without a word, but an accepted one must end in exactly one end or
    // error.
    if (out.Offers > 0 && answer != kRefuse)
        Fuzz::Check(out.Ends + out.Errors == 1, "an accepted offer ended without a word");
    // The offer is taken whole, its line end included, before the answer goes out: no
    // byte of the header line may be read as the file's. Judged where the header is
    // plain ASCII, so its end mark cannot be the second byte of a double-byte character.
    const qsizetype mark = peer.Delivered.indexOf("\\|");
    // The header ends after the backslash-bar mark plus an optional CRLF. For example, if the mark
    // starts at byte 40, headerEnd is 44 when a CRLF follows. All 44 bytes must have been read
    // before the accept line went out.
    if (out.Offers > 0 && peer.Accepted && mark >= 0) {
        qsizetype headerEnd = mark + 2;
        if (peer.Delivered.mid(headerEnd, 2) == "\r\n")
            headerEnd += 2;
        const qsizetype readBeforeAccept = peer.Delivered.size() - peer.AfterAccept.size();
        bool ascii = true;
        for (qsizetype i = 0; i < headerEnd; ++i)
            ascii = ascii && static_cast<unsigned char>(peer.Delivered[i]) < 0x80;
        if (ascii)
            Fuzz::Check(readBeforeAccept >= headerEnd, "part of the offer line was taken as the file's data");
    }
    if (out.Ends == 1) {
        // The end line is sent once, and the file is whole whether or not it got through.
        Fuzz::Check(peer.Written.endsWith(kEndLine) || peer.SendFailed,
                    "a finished file was not confirmed with the end line");
        const QByteArray content = FileContent(out.Path);
        Fuzz::Check(content.size() == out.OfferedSize, "a finished file is not of the offered size");
        Fuzz::Check(content == peer.AfterAccept.left(out.OfferedSize),
                    "a finished file differs from the bytes that were sent");
    }
    // Except for error code 1 and a folder at the path, a failed transfer must not leave a regular
    // file behind.
    if (out.Errors == 1 && out.LastError != 1 && !out.Path.isEmpty() && answer != kAcceptOntoFolder)
        Fuzz::Check(!IsRegularFile(out.Path), "a failed transfer left its partial file");
    if (answer == kAcceptOntoFolder && out.Offers > 0)
        Fuzz::Check(QFileInfo(out.Path).isDir(), "a folder at the chosen path was not left as it was");
}

// Data counts as only what follows the header end mark in Written. It must be a prefix of the
// file, may go out only after the accept line was read, and must be the whole file once the
// transfer ends.
void CheckSent(const Peer& peer, const Outcome& out, const QByteArray& file)
{
    Fuzz::Check(out.Ends + out.Errors == 1, "an outgoing transfer did not end exactly once");
    const qsizetype header = peer.Written.indexOf(kHeaderEnd);
    const QByteArray data = header < 0 ? QByteArray() : peer.Written.mid(header + kHeaderEnd.size());
    const QByteArray offerStart = QByteArrayLiteral("PVNFILESTART:&|");
    // A send may stop partway through the offer, so Written may also be a prefix of the offer
    // start.
    Fuzz::Check(peer.Written.startsWith(offerStart) || offerStart.startsWith(peer.Written),
                "something other than the offer went out first");
    Fuzz::Check(file.startsWith(data), "the bytes sent differ from the file");
    if (!data.isEmpty())
        Fuzz::Check(peer.Delivered.contains(kAcceptLine), "data went out before the receiver accepted");
    if (out.Ends == 1) {
        Fuzz::Check(data == file, "a transfer reported done before the whole file went out");
        Fuzz::Check(peer.Delivered.contains(kEndLine), "a transfer reported done without the end line");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Initialise();
    PrepareFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::ResetSources();
    CleanFolder();
    // Compared at the end so that a descriptor left open by the engine shows up.
    const int freeBefore = Fuzz::LowestFreeDescriptor();
    Fuzz::Reader in(data, size);
    // The first byte sets the scene: one bit chooses sending or receiving, and bits 1 to 3 choose
    // the answer to an offer.
    const int scene = in.Byte();
    const bool sending = (scene & kSceneSending) != 0;
    const auto answer = static_cast<Answer>((scene >> 1) & 7);
    Peer peer;
    Outcome out;
    gOutcome = &out;
    QByteArray file;
    {
        TParvaneNetwork engine;
        engine.SetDiscrimination(QStringLiteral("Parvane2"));
        engine.SetHandleName(QStringLiteral("fuzz"));
        Access::StartWithoutSockets(engine, QStringLiteral("PVHOST1"), {QStringLiteral("198.18.0.1")},
                                    [](const QByteArray&, quint32) { return true; });
        // Every read and send on the transfer socket goes to the Peer, whatever descriptor is
        // passed.
        Access::SetStreamHooks(
            engine, [&peer](int, char* buffer, qint64 length) { return Recv(peer, buffer, length); },
            [&peer](int, const char* bytes, qint64 length) { return Send(peer, bytes, length); });
        engine.Login();

        // The engine takes ownership of this descriptor and must close it. The leak check at the
        // end relies on that.
        const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        int id = 0;
        if (sending) {
            // The size lies between 1 and kMaxSendFile, so an empty file is never offered.
            const qint64 fileSize = in.Word() % kMaxSendFile + 1;
            file.resize(fileSize);
            for (qint64 i = 0; i < fileSize; ++i)
                file[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
            QFile writer(InFolder("sent"));
            if (!writer.open(QIODevice::WriteOnly) || writer.write(file) != file.size())
                Fuzz::Fail("cannot write the file to send");
            writer.close();
            BindSending(engine, out, fileSize);
            // The sending side starts unconnected, so reads and writes wait until a connect is
            // reported.
            peer.Connected = false;
            id = Access::AdoptOutgoing(
                engine, fd, QStringLiteral("相手"), QStringLiteral("198.18.0.3\r\n198.18.0.4\r\n"),
                QStringLiteral("Parvane2"), InFolder("sent"), fileSize, QStringLiteral("資料です"));
        } else {
            BindReceiving(engine, out, answer);
            if (!Access::AcceptIncoming(engine, fd))
                Fuzz::Fail("a connection was refused while logged in");
        }
        // Gives the receive-start handler access to the loop's reader, engine and peer for its
        // nested command.
        Stage here{&engine, &peer, &in, fd, id};
        gStage = &here;
        while (!in.AtEnd())
            RunOne(in, engine, peer, fd, id, sending);
        // Whatever is still open, the peer now goes away.
        if (Access::Transfers(engine) != 0) {
            if (peer.Connected)
                Access::Closed(engine, fd);
            else
                Access::Connected(engine, fd, TParvaneNetwork::WSAECONNREFUSED);
        }
        // Cleared before the engine is destroyed, so handlers running during destruction find no
        // stage and no outcome.
        gStage = nullptr;
        gOutcome = nullptr;
        Fuzz::Check(Access::Transfers(engine) == 0, "a transfer outlived its connection");
    }
    // Runs after the engine's destruction, so every file it wrote has been closed before its
    // content is read.
    if (sending)
        CheckSent(peer, out, file);
    else
        CheckReceived(peer, out, answer);
    Fuzz::Check(Fuzz::LowestFreeDescriptor() == freeBefore, "a descriptor leaked");
    return 0;
}
