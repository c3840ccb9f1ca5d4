/*
 * Runs the current Google Test test again in a fresh copy of the test executable and turns the
 * copy's outcome into an assertion result. The copy is filtered to that one test and given an
 * environment variable holding its name, by which InOwnProcess tells the copy from its parent. The
 * two other entry points first start an X server or a whole Desktop and point the copy at it
 * through DISPLAY and the xcb platform; that display lasts only until the copy has finished.
 */
#include "OwnProcess.h"

#include "Desktop.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QProcess>

namespace TestSupport {

namespace {

// Names the test the copy was started for, so that no other test takes itself for the copy.
const char* const kOwnProcessVariable = "PV_OWN_PROCESS_TEST";

QString CurrentTestName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return {};
    return QString::fromStdString(std::string(info->test_suite_name()) + '.' + info->name());
}

} // namespace

bool InOwnProcess()
{
    const QString sTest = CurrentTestName();
    // Empty outside a test, so a variable left in the environment cannot match there.
    return !sTest.isEmpty() && qEnvironmentVariable(kOwnProcessVariable) == sTest;
}

testing::AssertionResult RunInOwnProcess(const QProcessEnvironment& extra, int iTimeoutMs)
{
    const QString sTest = CurrentTestName();
    if (sTest.isEmpty())
        return testing::AssertionFailure() << "not inside a test";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The copy runs this one test, whichever share of the tests its parent runs.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    // extra may override the system environment, but the test name is set after it so nothing
    // replaces it.
    environment.insert(extra);
    environment.insert(QString::fromLatin1(kOwnProcessVariable), sTest);
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + sTest});
    // Output is read only once the copy ends or the timeout passes; merged channels put standard
    // output and errors in one report.
    const bool bFinished = copy.waitForFinished(iTimeoutMs);
    const std::string output = copy.readAll().toStdString();
    if (!bFinished) {
        copy.kill();
        copy.waitForFinished(5000);
        return testing::AssertionFailure() << "the copy did not finish:\n" << output;
    }
    // A copy that ran nothing (a filter that matched no test) also ends with 0.
    if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0 ||
        output.find("[  PASSED  ] 1 test") == std::string::npos)
        return testing::AssertionFailure() << "the copy failed:\n" << output;
    return testing::AssertionSuccess();
}

testing::AssertionResult RunInOwnProcessOnAnXServer(const QProcessEnvironment& extra, int iTimeoutMs)
{
    // Lives until this function returns, after RunInOwnProcess has waited for the copy, so the
    // display outlasts the copy.
    const XServer server;
    if (!server.IsReady())
        return testing::AssertionFailure() << server.Error().toStdString();
    QProcessEnvironment environment = extra;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server.Display());
    return RunInOwnProcess(environment, iTimeoutMs);
}

testing::AssertionResult RunInOwnProcessOnADesktop(const QProcessEnvironment& extra, int iTimeoutMs)
{
    const Desktop desktop;
    if (!desktop.IsReady())
        return testing::AssertionFailure() << desktop.Error().toStdString();
    QProcessEnvironment environment = extra;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), desktop.Display());
    return RunInOwnProcess(environment, iTimeoutMs);
}

} // namespace TestSupport
