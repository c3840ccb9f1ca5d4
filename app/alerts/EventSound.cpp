/*
 * Plays event sounds through a replaceable player, behind a gate that holds back repeats per event
 * and peer. EventSoundPlay checks the sound kind setting, asks the shared gate with the time from
 * its clock, then beeps or plays the event's wave file. The player and the gate live in
 * function-local statics created on first use. Tests replace the player with SoundPlayerSet and
 * the clock with EventSoundClockSet, which also resets the gate.
 */
#include "EventSound.h"

#include "Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <algorithm>

static_assert(SoundEventCount == SoundFileCount, "one wave file per event");

namespace {

// One effect for the whole program, so the next sound cuts off the one before,
// as the system's own asynchronous player does.
class TWavePlayer : public TSoundPlayer {
public:
    void Beep() override { QApplication::beep(); }

    void PlayWave(const QString& sFileName) override
    {
        // The current sound stops before the file is checked, so even a file that cannot be played
        // silences the one before it.
        if (FEffect)
            FEffect->stop();
        const QFileInfo info(sFileName);
        if (sFileName.isEmpty() || !info.isFile() || !info.isReadable())
            return;
        // The effect is created on the first playable file and reused for every file after it.
        if (!FEffect)
            FEffect = std::make_unique<QSoundEffect>();
        FEffect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        FEffect->play();
    }

private:
    std::unique_ptr<QSoundEffect> FEffect;
};

std::unique_ptr<TSoundPlayer>& Player()
{
    static std::unique_ptr<TSoundPlayer> player;
    return player;
}

qint64 SteadyNow()
{
    // The clock starts on first use. The gate compares only differences, so the starting point
    // does not matter.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

struct TGateState {
    std::function<qint64()> clock = SteadyNow;
    TEventSoundGate gate;
};

TGateState& Gate()
{
    static TGateState state;
    return state;
}

} // namespace

bool TEventSoundGate::Allow(int iIndex, const QString& sPeer, qint64 iNowMs)
{
    if (iIndex < 0 || iIndex >= SoundEventCount)
        return false;
    const auto key = std::make_pair(iIndex, sPeer);
    // A ring of the same event and peer less than 1000 ms ago refuses this one. For example, rung
    // at 5000: a request at 5999 is refused, one at 6000 is allowed. A refusal stores nothing, so
    // the gap counts from the last ring.
    if (const auto rung = FRungAt.find(key);
        rung != FRungAt.end() && iNowMs - rung->second < SoundSameEventGapMs)
        return false;
    // A ring whose second is over holds nothing back.
    std::erase_if(FRungAt, [&](const auto& rung) { return iNowMs - rung.second >= SoundSameEventGapMs; });
    // After expired rings are erased, a full map drops the entry with the oldest ring, found by a
    // linear search over at most 256 entries.
    if (FRungAt.size() >= size_t(SoundGatePeerLimit))
        FRungAt.erase(std::min_element(FRungAt.begin(), FRungAt.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; }));
    FRungAt[key] = iNowMs;
    return true;
}

qsizetype TEventSoundGate::Remembered() const
{
    return qsizetype(FRungAt.size());
}

void EventSoundClockSet(std::function<qint64()> clock)
{
    // An empty function restores the steady clock. The gate is replaced so that times from the old
    // clock are never compared with the new one.
    Gate().clock = clock ? std::move(clock) : std::function<qint64()>(SteadyNow);
    Gate().gate = TEventSoundGate();
}

TSoundPlayer& SoundPlayer()
{
    // Created on first use, and again after SoundPlayerSet(nullptr), so the caller always gets a
    // player.
    if (!Player())
        Player() = std::make_unique<TWavePlayer>();
    return *Player();
}

void SoundPlayerSet(std::unique_ptr<TSoundPlayer> player)
{
    Player() = std::move(player);
}

void EventSoundPlay(int iIndex, const QString& sPeer)
{
    // Any other kind means silence. It is checked before the gate, so a silenced event leaves no
    // ring that would hold back a later one.
    if (CustomizeSoundKind != SoundKindBeep && CustomizeSoundKind != SoundKindWave)
        return;
    if (!Gate().gate.Allow(iIndex, sPeer, Gate().clock()))
        return;
    if (CustomizeSoundKind == SoundKindBeep)
        SoundPlayer().Beep();
    else if (CustomizeSoundKind == SoundKindWave && iIndex >= 0 && iIndex < SoundFileCount)
        SoundPlayer().PlayWave(CustomizeSoundFile[iIndex]);
}

void SoundFilePlay(const QString& sFileName)
{
    // The test button goes around both the kind setting and the gate.
    SoundPlayer().PlayWave(sFileName);
}
