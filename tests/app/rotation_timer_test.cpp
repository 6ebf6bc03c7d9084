// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle --rotate-every: the intervals it takes, the systemd units it
// writes (checked by systemd's own verifier) and the login entry where no
// user manager answers, over a private configuration folder.

#include "app/rotation_timer.h"

#include "platform/wallpaper/command_runner.h"
#include "main_window/form3.h"
#include "tests/support/program_fixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <chrono>

#ifndef KESTRELLE_PROGRAM
#error "KESTRELLE_PROGRAM must name the program whose units are checked"
#endif

namespace kestrelle::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An interval is a whole number directly followed by a lower-case s, m, h or d. A missing number
// or unit, a sign, a fraction, a space, zero and an unknown unit give no value.
TEST(RotationInterval, NumberAndUnit) {
    struct Row {
        const char* text;
        std::optional<std::chrono::seconds> seconds;
    };
    // The longest interval taken is 366d, which is 31622400 seconds. The row of twenty nines does
    // not fit into 64 bits, so it must be refused and not wrap round to a small number that looks
    // valid.
    const Row rows[] = {
        {"30m", 30min}, {"2h", 2h}, {"1d", 24h}, {"90s", 90s}, {"366d", 366 * 24h},
        {"367d", std::nullopt},  // more than a year
        {"99999999999999999999d", std::nullopt},
        {"0m", std::nullopt},    {"-5m", std::nullopt}, {"30", std::nullopt}, {"m", std::nullopt},
        {"", std::nullopt},      {"1.5h", std::nullopt}, {"30 m", std::nullopt}, {"30M", std::nullopt},
        {"2w", std::nullopt},    {"off", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(parseInterval(row.text), row.seconds) << row.text;
}

// A command runner that answers as a user manager would, or as none.
class FakeSystemctl : public wallpaper::CommandRunner {
public:
    // False by default, so a test that leaves it alone gets a system without a user manager.
    bool managerAnswers = false;
    // Each call is kept as the program followed by its arguments, in the order made, so a test can
    // compare the whole sequence at once.
    std::vector<std::vector<std::string>> calls;

    // A missing manager is shown as a command that ran and ended with exit code 1, not as an error
    // in the Result. The caller therefore has to look at the exit code.
    Result<wallpaper::CommandOutput> run(const std::string& program, const std::vector<std::string>& arguments) override {
        std::vector<std::string> call = {program};
        call.insert(call.end(), arguments.begin(), arguments.end());
        calls.push_back(call);
        wallpaper::CommandOutput out;
        out.exitCode = managerAnswers ? 0 : 1;
        if (!managerAnswers) out.standardError = "Failed to connect to bus: No medium found";
        return out;
    }
    // Fails on purpose: a rotation started in the background is expected among the host's
    // launches, not through this runner.
    Result<long long> startDetached(const std::string&, const std::vector<std::string>&, const fs::path&) override {
        return makeError("not here");
    }
    std::vector<std::string> commandLine(long long) override { return {}; }
    void terminate(long long) override {}
};

class RotationSetUpTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        config_ = root_ / "config";
        host_->settings["XDG_CONFIG_HOME"] = config_.string();
        // Nothing is found on this PATH, so the login entry names the program by its full path.
        host_->settings["PATH"] = "/nonexistent";
    }
    static std::string read(const fs::path& file) {
        QFile in(QString::fromStdString(file.string()));
        if (!in.open(QIODevice::ReadOnly)) return {};
        return in.readAll().toStdString();
    }
    // systemd's verifier over the units, as the user manager would load them.
    void expectVerified(const std::vector<fs::path>& units) {
        const QString verifier = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        // The skip leaves only this helper, and the caller goes on with its remaining checks.
        if (verifier.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed";
        const fs::path runtime = root_ / "runtime";
        fs::create_directories(runtime);
        // A runtime directory is meant to be open to its owner alone, so the permissions are set
        // and not left to the umask.
        fs::permissions(runtime, fs::perms::owner_all);
        // The environment starts empty and gets only these four variables, so units and settings
        // of the user running the tests stay out of the result.
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", QString::fromStdString(root_.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config_.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        QStringList arguments = {"--user", "verify"};
        for (const fs::path& unit : units) arguments << QString::fromStdString(unit.string());
        QProcess verify;
        verify.setProcessEnvironment(env);
        verify.start(verifier, arguments);
        ASSERT_TRUE(verify.waitForFinished(60000));
        // Both streams are joined because the verifier can print a warning and still exit with 0;
        // the units pass only if it says nothing.
        const std::string said = (verify.readAllStandardOutput() + verify.readAllStandardError()).toStdString();
        EXPECT_EQ(verify.exitCode(), 0) << said;
        EXPECT_EQ(said, "");
    }
    fs::path config_;
};

TEST_F(RotationSetUpTest, UnitsWhereAUserManagerAnswersPassSystemdsVerifier) {
    FakeSystemctl systemctl;
    systemctl.managerAnswers = true;
    // The verifier looks for the program named in ExecStart, so this has to be one that exists and
    // not an invented path.
    const fs::path program = KESTRELLE_PROGRAM;
    // A place that systemd's quoting, its specifiers and its variables would
    // each take apart if it were written as it is.
    const std::string place = "c:\\it's \"my\" $HOME\\100% ${x}";
    const auto done = rotation::setUp(*host_, systemctl, program, "30m", {"--random", place});
    ASSERT_TRUE(done.ok()) << done.error().message;
    const fs::path timer = config_ / "systemd/user/kestrelle-next.timer";
    const fs::path service = config_ / "systemd/user/kestrelle-next.service";
    EXPECT_NE(read(timer).find("\nOnUnitActiveSec=30m\n"), std::string::npos) << read(timer);
    // In the unit a backslash is doubled, a double quote gets a backslash, $ becomes $$ and %
    // becomes %%. The apostrophe stays as it is within the double quotes.
    EXPECT_NE(read(service).find("\nExecStart=\"" + program.string() +
                                 "\" --next \"--random\" \"c:\\\\it's \\\"my\\\" $$HOME\\\\100%% $${x}\"\n"),
              std::string::npos)
        << read(service);
    expectVerified({timer, service});
    // The order matters: show asks whether a manager answers, daemon-reload makes it read the
    // files just written, and only then can the timer be enabled and started.
    const std::vector<std::vector<std::string>> calls = {
        {"systemctl", "--user", "show", "--property=Version"},
        {"systemctl", "--user", "daemon-reload"},
        {"systemctl", "--user", "enable", "--now", "kestrelle-next.timer"},
    };
    EXPECT_EQ(systemctl.calls, calls);
    // With a timer in place, a login entry or a running --rotate would change the wallpaper a
    // second time.
    EXPECT_FALSE(fs::exists(config_ / "autostart/kestrelle-rotate.desktop"));
    EXPECT_TRUE(host_->launches.empty());

    // Another interval replaces the timer; off takes both units down.
    systemctl.calls.clear();
    // With no further arguments the command line ends at --next, so nothing of the earlier place
    // may remain in the service.
    ASSERT_TRUE(rotation::setUp(*host_, systemctl, program, "1d", {}).ok());
    EXPECT_NE(read(timer).find("\nOnUnitActiveSec=1d\n"), std::string::npos) << read(timer);
    EXPECT_NE(read(service).find("\nExecStart=\"" + program.string() + "\" --next\n"), std::string::npos);
    expectVerified({timer, service});
    systemctl.calls.clear();
    const auto off = rotation::setUp(*host_, systemctl, program, "off", {});
    ASSERT_TRUE(off.ok()) << off.error().message;
    EXPECT_FALSE(fs::exists(timer));
    EXPECT_FALSE(fs::exists(service));
    // Here the timer is disabled first, while its unit file is still there to be found; the reload
    // follows so that the manager forgets the removed units.
    const std::vector<std::vector<std::string>> offCalls = {
        {"systemctl", "--user", "show", "--property=Version"},
        {"systemctl", "--user", "disable", "--now", "kestrelle-next.timer"},
        {"systemctl", "--user", "daemon-reload"},
    };
    EXPECT_EQ(systemctl.calls, offCalls);
    EXPECT_EQ(off->lines.back(), "The wallpaper no longer changes by itself.");
}

TEST_F(RotationSetUpTest, LoginEntryWhereNoUserManagerAnswers) {
    FakeSystemctl systemctl;
    const fs::path program = KESTRELLE_PROGRAM;
    const auto done = rotation::setUp(*host_, systemctl, program, "2h", {"c:\\my pics"});
    ASSERT_TRUE(done.ok()) << done.error().message;
    const fs::path entry = config_ / "autostart/kestrelle-rotate.desktop";
    const std::string text = read(entry);
    // The one backslash of c:\my pics is written as four, by the quoting of Exec and the string
    // rules of desktop entries together.
    EXPECT_NE(text.find("\nExec=" + program.string() + " --rotate 2h \"c:\\\\\\\\my pics\"\n"), std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(config_ / "systemd/user/kestrelle-next.timer"));
    // The entry takes effect only at the next login, so the rotation is also started at once.
    ASSERT_EQ(host_->launches.size(), 1u);
    EXPECT_EQ(host_->launches[0].program, program.string());
    // The launch gets the bare arguments, without the quoting the entry needs, because no desktop
    // file is parsed on this way.
    const std::vector<std::string> started = {"--rotate", "2h", "c:\\my pics"};
    EXPECT_EQ(host_->launches[0].arguments, started);
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {QString::fromStdString(entry.string())});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        EXPECT_EQ(check.readAllStandardOutput().toStdString(), "");
    }

    // Where it cannot be started now, the user is told so.
    host_->launchResult = makeError("execv: No such file or directory");
    // The entry is written before the start is tried, so the message has to say that one step
    // succeeded and the other did not.
    const auto notStarted = rotation::setUp(*host_, systemctl, program, "2h", {});
    ASSERT_FALSE(notStarted.ok());
    EXPECT_EQ(notStarted.error().message,
              "the login entry is written, but kestrelle --rotate cannot be started now: execv: No such file or "
              "directory");

    // The launch error is still set, and off succeeds all the same: removing the entry does not
    // depend on starting anything.
    const auto off = rotation::setUp(*host_, systemctl, program, "off", {});
    ASSERT_TRUE(off.ok()) << off.error().message;
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(off->lines.front(), "Removed " + entry.string() + ".");
    // Turning off what is not set up counts as success, and the single line says that nothing was
    // there.
    const auto again = rotation::setUp(*host_, systemctl, program, "off", {});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->lines, std::vector<std::string>{"No rotation was set up."});

    host_->settings.erase("XDG_CONFIG_HOME");
    host_->settings.erase("HOME");
    // With both variables gone there is no folder for units or for a login entry, so setUp must
    // fail and name the two variables that could supply one.
    const auto nowhere = rotation::setUp(*host_, systemctl, program, "2h", {});
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error().message, "there is no folder for the timer: neither XDG_CONFIG_HOME nor HOME is set");
}

}  // namespace
}  // namespace kestrelle::testing
