/*
 * Sets a recording handler on each message-related callback of a TParvaneNetwork, so a test can
 * compare what the engine raised against a plain list of strings. Every handler goes through the
 * same line helper and appends one entry to the caller's list: the event name, then its fields in
 * parameter order, joined by '|'. Booleans are written as 1 or 0. Most entries name the peer by
 * handle, machine name and identifier. The handlers hold a reference to the list, so it must
 * outlive them, and calling again assigns new handlers over the old ones.
 */
#pragma once

#include "ParvaneNetwork.h"

#include <QStringList>

// Writes every event of the addressed records into one line each, "Event|arg|arg...".
inline void RecordMessageEvents(TParvaneNetwork& engine, QStringList& log)
{
    // Booleans become 1 or 0, so an expected entry such as
    // "InputLine|m|l|line1|相手|PVHOST2|PeerApp|1" can be written as plain text.
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    // Captures the log by reference; each handler below copies this lambda, so all of them append
    // to one list that the caller owns.
    auto line = [&log](QStringList parts) { log.append(parts.join(QLatin1Char('|'))); };
    engine.OnMessage = [=](TParvaneNetwork*, const QString& m, const QString& id, bool letter,
                           const TPVNPeer& p, const QString& t) {
        // After the name come the text, the id and the letter flag, then the peer's three fields,
        // with the receive time last.
        line({"Message", m, id, b(letter), p.HandleName, p.MachineName, p.Discrimination, t});
    };
    engine.OnMessageOk = [=](TParvaneNetwork*, const QString& id, const TPVNPeer& p) {
        line({"MessageOk", id, p.HandleName, p.MachineName, p.Discrimination});
    };
    engine.OnMessageOpen = [=](TParvaneNetwork*, const QString& id, const TPVNPeer& p) {
        line({"MessageOpen", id, p.HandleName, p.MachineName, p.Discrimination});
    };
    engine.OnAbsenceMessage = [=](TParvaneNetwork*, const QString& m, const TPVNPeer& p, const QString& t) {
        line({"AbsenceMessage", m, p.HandleName, p.MachineName, p.Discrimination, t});
    };
    engine.OnMenuNothing = [=](TParvaneNetwork*, const TPVNPeer& p) {
        line({"MenuNothing", p.HandleName, p.MachineName, p.Discrimination});
    };
    engine.OnInputSelect = [=](TParvaneNetwork*, const QString& m, const QString& l, const QString& r,
                               const QString& sd, const TPVNPeer& p) {
        line({"InputSelect", m, l, r, sd, p.HandleName, p.MachineName, p.Discrimination});
    };
    engine.OnInputLine = [=](TParvaneNetwork*, const QString& m, const QString& ml, const QString& ld,
                             const TPVNPeer& p, bool password) {
        line({"InputLine", m, ml, ld, p.HandleName, p.MachineName, p.Discrimination, b(password)});
    };
    engine.OnInputText = [=](TParvaneNetwork*, const QString& m, const QString& td, const TPVNPeer& p) {
        line({"InputText", m, td, p.HandleName, p.MachineName, p.Discrimination});
    };
    engine.OnInputReturn = [=](TParvaneNetwork*, const QString& id, const QString& r, const TPVNPeer& p) {
        line({"InputReturn", id, r, p.HandleName, p.MachineName, p.Discrimination});
    };
    engine.OnInputMessage = [=](TParvaneNetwork*, const QString& m, const TPVNPeer& p, const QString& t) {
        line({"InputMessage", m, p.HandleName, p.MachineName, p.Discrimination, t});
    };
    // A failed send has no peer object, so the destination is logged as the machine and identifier
    // strings the engine reports.
    engine.OnErrorSend = [=](TParvaneNetwork*, const QString& m, const QString& id, const QString& machine,
                             const QString& discrimination) {
        line({"ErrorSend", m, id, machine, discrimination});
    };
}
