/*
 * Turns the send window's text into the form that goes on the wire and checks it before sending.
 * Text moves between the edit form, with bare LF, and the wire form, with CR LF. Lengths are
 * counted in bytes by AnsiCodePage against MaxMessageByte. SendCheck runs its checks in a fixed
 * order, asks through the given callback, stops at the first refusal, and hands back the text as
 * it should go, with bChanged set when it was altered.
 */
#include "SendRules.h"

#include "AnsiCodePage.h"
#include "ForbiddenSequence.h"
#include "MessageBox.h"
#include "ParvaneNetwork.h"
#include "UnsendableText.h"

namespace {

const QString kOffline =
    QStringLiteral("オフライン状態でのメッセージ送信はできません。\rParvaneNetworkにログイン"
                   "してからメッセージを送信してください。");
const QString kEmpty = QStringLiteral("メッセージを入力してください。");
const QString kTooLong =
    QStringLiteral("一度に送信できるバイト数を超えています。送信可能なバイト数のみ送信しますか？");
const QString kOldPeer =
    QStringLiteral("送信先に封書送信に対応していないユーザが存在します。\r該当するユーザに"
                   "対しては通常のメッセージとして送信されます。\r\rメッセージを送信してもよ"
                   "ろしいですか？");
const QString kCrLf = QStringLiteral("\r\n");
const QString kQuotePrefix = QStringLiteral("> ");

bool Blank(QChar c)
{
    // Every control character counts as blank, as does the space, so the cut also trims tabs and
    // line breaks at both ends.
    return c.unicode() <= 32;
}

} // namespace

QString EditTextToWire(const QString& sEdit)
{
    QString s = sEdit;
    // Line ends are made uniform first, so nothing is doubled: "a\r\nb\nc" becomes "a\nb\nc" and
    // then "a\r\nb\r\nc". A lone CR stays as it is.
    s.replace(kCrLf, QStringLiteral("\n"));
    s.replace(u'\n', kCrLf);
    return s;
}

QString WireTextToEdit(const QString& sWire)
{
    QString s = sWire;
    s.replace(kCrLf, QStringLiteral("\n"));
    return s;
}

TByteCounter ByteCounterText(const QString& sWire)
{
    // For a limit of 1000, 1010 bytes gives n = -10, so the text says 10 bytes over and the flag
    // is true; exactly 1000 bytes leaves 0 and is not over.
    const qsizetype n = MaxMessageByte - AnsiCodePage::ByteLength(sWire);
    if (n >= 0)
        return {QStringLiteral("残り送信可能バイト数：%1 Byte").arg(n), false};
    return {QStringLiteral("送信可能バイト数が %1 Byte 超えています").arg(-n), true};
}

QString MessageByteCut(const QString& sWire, int iMaxByte)
{
    // The byte cut comes first and the trim after it, so the result can come out shorter than
    // iMaxByte.
    QStringView cut = AnsiCodePage::LeftBytes(sWire, iMaxByte);
    while (!cut.isEmpty() && Blank(cut.front()))
        cut = cut.mid(1);
    while (!cut.isEmpty() && Blank(cut.back()))
        cut.chop(1);
    return cut.toString();
}

QString QuoteText(const QString& sWire)
{
    QString s = sWire;
    // Each break gains the prefix after it, and a CR LF closes the quote: "a\r\nb" becomes ">
    // a\r\n> b\r\n".
    s.replace(kCrLf, kCrLf + kQuotePrefix);
    return kQuotePrefix + s + kCrLf;
}

QString SendOpeningText(const QString& sMessage, bool bQuote)
{
    if (sMessage.isEmpty())
        return QString();
    // left counts characters, not bytes, so the opening text can still be over in bytes; SendCheck
    // measures that when the message is sent.
    return (bQuote ? QuoteText(sMessage) : sMessage).left(MaxMessageByte);
}

std::vector<TSendTarget> SendTargetsSplit(const QString& sMachines, const QString& sDiscriminations)
{
    const QStringList slMachines = sMachines.split(TParvaneNetwork::FieldSeparator);
    const QStringList slIds = sDiscriminations.split(TParvaneNetwork::FieldSeparator);
    std::vector<TSendTarget> targets;
    // The loop stops at the first empty machine name, so an empty list gives no targets and only
    // the targets before an empty field are kept. A missing discrimination becomes an empty string
    // through value().
    for (qsizetype i = 0; i < slMachines.size() && !slMachines[i].isEmpty(); ++i)
        targets.push_back({slMachines[i], slIds.value(i)});
    return targets;
}

TSendCheckResult SendCheck(bool bLoggedIn, const QString& sWire, bool bLetter,
                           const TTargetVersions& versions, const TAskBox& ask)
{
    TSendCheckResult result;
    result.sText = sWire;
    // Each refusal returns at once, so later checks never ask once an earlier one has refused.
    if (!bLoggedIn) {
        ask(kOffline, MessageBox::MB_ICONWARNING);
        result.Result = TSendCheck::Offline;
        return result;
    }
    if (sWire.isEmpty()) {
        result.bFocusEdit = true;
        ask(kEmpty, MessageBox::MB_ICONWARNING);
        result.Result = TSendCheck::Empty;
        return result;
    }
    // Asked before the cut, which would otherwise turn them into "?" unasked.
    if (const QString sQuestion = UnsendableQuestion(sWire, QStringLiteral("メッセージ"));
        !sQuestion.isEmpty()) {
        if (ask(sQuestion, UnsendableQuestionFlags) != MessageBox::IDYES) {
            result.Result = TSendCheck::UnsendableKept;
            return result;
        }
        // The replaced text is what the byte count and the forbidden check below measure.
        result.sText = AnsiCodePage::AsSent(sWire);
        result.bChanged = true;
    }
    if (AnsiCodePage::ByteLength(result.sText) > MaxMessageByte) {
        if (ask(kTooLong, MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2) !=
            MessageBox::IDYES) {
            result.Result = TSendCheck::TooLongKept;
            return result;
        }
        result.sText = MessageByteCut(result.sText);
        result.bChanged = true;
    }
    // Forbidden sequences are looked for in the text as it will be sent, after any replacement and
    // cut.
    if (const auto refusal = ForbiddenSequenceRefusal(result.sText, QStringLiteral("メッセージ内"))) {
        result.bFocusEdit = true;
        ask(*refusal, MessageBox::MB_ICONWARNING);
        result.Result = TSendCheck::Forbidden;
        return result;
    }
    if (bLetter) {
        for (int iVersion : versions) {
            // Negative versions, and versions at or above LetterVersion, are skipped; only a
            // version from 0 up to just below LetterVersion asks.
            if (iVersion < 0 || iVersion >= LetterVersion)
                continue;
            // Asked at the first such target only; Yes sends to all.
            if (ask(kOldPeer, MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION) != MessageBox::IDYES)
                result.Result = TSendCheck::OldPeerKept;
            // The loop ends at the first old target whatever the answer, so the question is asked
            // at most once.
            break;
        }
    }
    return result;
}

QString SendFailedText(const QString& sMachine, const QString& sDiscrimination)
{
    return QStringLiteral("マシン名「") + sMachine + QStringLiteral("」、識別情報「") + sDiscrimination +
           QStringLiteral(
               "」に対してのメッセージ送信に失敗しました。\r既に相手先がオフラインになってしまっている可"
               "能性があります。\r\rこのメッセージが毎回表示されるようでしたらTCP/IPサービスが正常に開始"
               "されているかを確認してください。");
}
