// Presence benchmark: one engine refreshes its list while 255 simulated peers
// on another host of the test LAN answer at once. Reports the engine's CPU
// time per received record and the time until all 255 are listed.
//
// Run as root (the test LAN needs it): build/bin/presence_bench [rounds]
#include "AnsweringPeers.h"
#include "ParvaneNetwork.h"
#include "TestLan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <time.h>
#include <vector>

namespace {

// The refresh counts as complete once kPeers + 1 entries are listed: each simulated peer plus the
// engine itself.
constexpr int kPeers = 255;

// CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so any work the engine does on other
// threads is left out of the figure.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // With no argument there are 20 rounds. atoi gives 0 for text that is not a number, and the
    // max then makes it 1, so "abc" or "-5" runs a single round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    TestLan lan(2);
    if (!lan.IsReady()) {
        std::fprintf(stderr, "presence_bench: the test LAN cannot be made: %s\n", qPrintable(lan.Error()));
        return 1;
    }
    // The peers get host 1 and the address of host 0, the host the engine is created under below.
    TestSupport::AnsweringPeers peers(lan, 1, kPeers, lan.Address(0));
    if (!peers.Start()) {
        std::fprintf(stderr, "presence_bench: the simulated peers cannot be set up\n");
        return 1;
    }

    // From here on, each exit path calls lan.Leave, including the early return when the service
    // fails to start.
    lan.Enter(0);
    int result = 0;
    {
        // The inner block destroys the engine before lan.Leave and peers.Stop run.
        TParvaneNetwork engine;
        engine.SetDiscrimination(QStringLiteral("Parvane2"));
        engine.SetVersion(2200);
        if (!engine.ServiceStart()) {
            std::fprintf(stderr, "presence_bench: the engine's service does not start\n");
            lan.Leave();
            return 1;
        }
        engine.SetHandleName(QStringLiteral("計測"));
        int records = 0;
        engine.OnLogin = [&](TParvaneNetwork*, const TPVNProfile&, const QString&) { ++records; };
        engine.Login();

        std::vector<double> listedMs;
        std::vector<double> cpuPerRecordUs;
        int incomplete = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer settle;
            settle.start();
            // The 300 ms of event processing lets answers from the round before arrive before the
            // clocks start.
            while (settle.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            records = 0;
            const double cpu0 = ThreadCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            engine.InformationReflesh();
            // The loop waits at most 5 s, handing the event loop up to 1 ms per pass.
            while (engine.LoginCount() < kPeers + 1 && wall.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const double elapsed = wall.nsecsElapsed() / 1e6;
            const double cpu = ThreadCpuSeconds() - cpu0;
            // An incomplete round is counted but left out of both medians.
            if (engine.LoginCount() < kPeers + 1) {
                ++incomplete;
                continue;
            }
            listedMs.push_back(elapsed);
            // Own LOGIN, its own answer and the 255 answers.
            cpuPerRecordUs.push_back(cpu * 1e6 / (kPeers + 2));
        }
        engine.ServiceEnd();

        // The vector is taken by copy, so sorting leaves the caller's order intact. With an even
        // count it picks the upper middle: 4 values give index 2.
        auto median = [](std::vector<double> v) {
            if (v.empty())
                return 0.0;
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("presence refresh with %d answering peers, %d rounds (%d incomplete)\n", kPeers, rounds,
                    incomplete);
        if (!listedMs.empty()) {
            std::printf("  time until all are listed:  median %.2f ms, best %.2f ms, worst %.2f ms\n",
                        median(listedMs), *std::min_element(listedMs.begin(), listedMs.end()),
                        *std::max_element(listedMs.begin(), listedMs.end()));
            std::printf("  engine CPU per record:      median %.1f us\n", median(cpuPerRecordUs));
        }
        // The exit code is 1 only when no round completed.
        result = incomplete == rounds ? 1 : 0;
    }
    lan.Leave();
    peers.Stop();
    return result;
}
