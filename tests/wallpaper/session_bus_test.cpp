// SPDX-License-Identifier: GPL-3.0-or-later
// The Plasma adapter over a real, private D-Bus daemon, with a stand-in for
// the Plasma shell that owns org.kde.plasmashell on that bus.

#include "platform/wallpaper/dbus_caller.h"
#include "platform/wallpaper/plasma_adapter.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace kestrelle::wallpaper {
namespace {

// Answers evaluateScript as Plasma does for one desktop that keeps what it
// is told (the script prints Image, FillMode, Color and the chosen image),
// or with an error reply when told to fail.
class PlasmaShellDouble : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    // The test thread calls this while the slot may run on the double's own thread, so the list is
    // copied under the lock.
    QStringList scripts() const {
        QMutexLocker lock(&mutex_);
        return scripts_;
    }
    // An empty message switches failing off again, which SetUp relies on.
    void failWith(const QString& message) {
        QMutexLocker lock(&mutex_);
        failure_ = message;
    }

public slots:
    // Each value is cut out between a marker and the next closing character. A script holding var
    // image = "7", "FillMode", 3) and "Color", "#000000" gives 7, 3, #000000 and 7 again, parted
    // by tabs. The cut at the next quote works for file names holding quotes because their URI
    // carries %22 instead.
    QString evaluateScript(const QString& script) {
        QMutexLocker lock(&mutex_);
        // Recorded before the failure check, so scripts answered with an error are kept too.
        scripts_ << script;
        if (!failure_.isEmpty()) {
            // Sending the error reply by hand marks the call as answered, so the empty string
            // returned next does not go out as a second reply.
            sendErrorReply("org.kde.plasmashell.error", failure_);
            return {};
        }
        const QString image = script.section(QLatin1String("var image = \""), 1).section(QLatin1Char('"'), 0, 0);
        const QString mode = script.section(QLatin1String("\"FillMode\", "), 1).section(QLatin1Char(')'), 0, 0);
        const QString color = script.section(QLatin1String("\"Color\", \""), 1).section(QLatin1Char('"'), 0, 0);
        return image + "\t" + mode + "\t" + color + "\t" + image + "\n";
    }

private:
    // Guards both fields below; mutable so that the const reader can lock it.
    mutable QMutex mutex_;
    QStringList scripts_;
    QString failure_;
};

// The daemon, the thread and the double are static and serve the whole suite, while each test gets
// its own folder and file. What one test leaves in the double is therefore seen by the next,
// unless SetUp resets it.
class PrivateSessionBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_ = new QProcess;
        daemon_->setProgram("dbus-daemon");
        // Without forking, the daemon stays the child that QProcess can stop later. It prints its
        // address as a line on standard output, which is read below.
        daemon_->setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
        daemon_->start();
        if (daemon_->waitForStarted(5000)) {
            // Output may arrive in pieces, so this waits for a whole line. Five seconds without
            // new data, or the daemon's exit, ends the loop and can leave the address empty.
            while (!daemon_->canReadLine() && daemon_->waitForReadyRead(5000)) {
            }
            address_ = daemon_->readLine().trimmed().toStdString();
        }
        if (address_.empty()) return;

        // The double lives on a thread with its own event loop, so its slot can run while the test
        // thread waits for the reply.
        thread_ = new QThread;
        thread_->start();
        plasma_ = new PlasmaShellDouble;
        plasma_->moveToThread(thread_);
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(address_), "plasma double");
        // True only when connection, name and object all succeeded; a failure at any step skips
        // the rest and makes SetUp fail.
        serving_ = service.isConnected() && service.registerService("org.kde.plasmashell") &&
                   service.registerObject("/PlasmaShell", plasma_, QDBusConnection::ExportAllSlots);
    }

    static void TearDownTestSuite() {
        // The order matters: leave the bus so no new calls come in, stop the thread and wait for
        // it, and only then delete the double that lived on it.
        QDBusConnection::disconnectFromBus("plasma double");
        if (thread_) {
            thread_->quit();
            thread_->wait();
            delete plasma_;
            delete thread_;
        }
        if (daemon_) {
            daemon_->terminate();
            if (!daemon_->waitForFinished(5000)) daemon_->kill();
            daemon_->waitForFinished(5000);
            delete daemon_;
        }
        daemon_ = nullptr;
        thread_ = nullptr;
        plasma_ = nullptr;
    }

    void SetUp() override {
        // A machine without dbus-daemon skips these tests; a daemon that is there but does not
        // work fails them.
        if (!daemon_) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(address_.empty()) << "dbus-daemon gave no address";
        ASSERT_TRUE(serving_) << "the Plasma stand-in could not take its name on the bus";
        ASSERT_TRUE(folder_.isValid());
        // The blank and the quotes make the adapter prove its encoding.
        file_ = folder_.filePath("sun \"set\".bmp").toStdString();
        std::ofstream(file_) << "BM";
        // Clears a failure an earlier test may have set.
        plasma_->failWith({});
    }

    static inline QProcess* daemon_ = nullptr;
    static inline QThread* thread_ = nullptr;
    static inline PlasmaShellDouble* plasma_ = nullptr;
    static inline std::string address_;
    static inline bool serving_ = false;
    QTemporaryDir folder_;
    std::string file_;
};

TEST_F(PrivateSessionBus, ThePlasmaShellReceivesTheScriptAndItsPrintedReadBackCounts) {
    PlasmaAdapter adapter(std::make_shared<SessionBusCaller>(std::chrono::seconds(5), address_), {});
    auto status = adapter.apply({file_, false, qRgb(1, 2, 3)});
    ASSERT_TRUE(status.ok()) << status.error().message;
    // Scripts pile up over the whole suite, so a count of 1 needs this to be the first test that
    // reaches the double.
    ASSERT_EQ(plasma_->scripts().size(), 1);
    const std::string uri = "file://" + folder_.path().toStdString() + "/sun%20%22set%22.bmp";
    EXPECT_EQ(plasma_->scripts().front().toStdString(),
              plasmaWallpaperScript({uri, {}, 6, qRgb(1, 2, 3)}));
}

TEST_F(PrivateSessionBus, AnErrorReplyNoServiceOrNoBusIsReported) {
    plasma_->failWith("Widgets are locked");
    PlasmaAdapter adapter(std::make_shared<SessionBusCaller>(std::chrono::seconds(5), address_), {});
    auto status = adapter.apply({file_, false, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("Widgets are locked"), std::string::npos) << status.error().message;

    SessionBusCaller caller(std::chrono::seconds(5), address_);
    auto reply = caller.call({"org.kde.nobody", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript", {"1"}});
    ASSERT_FALSE(reply.ok());
    EXPECT_NE(reply.error().message.find("org.kde.nobody"), std::string::npos) << reply.error().message;

    // Nothing listens at this path in the fresh folder, so connecting itself fails.
    SessionBusCaller nowhere(std::chrono::seconds(5), "unix:path=" + folder_.filePath("no-bus").toStdString());
    reply = nowhere.call({"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript", {"1"}});
    ASSERT_FALSE(reply.ok());
    EXPECT_NE(reply.error().message.find("no D-Bus session bus"), std::string::npos) << reply.error().message;
    // Even without a bus, callAll gives one result per call, each of them an error.
    auto all = nowhere.callAll({{"a.b", "/", "a.b", "c", {}}, {"a.b", "/", "a.b", "d", {}}});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].ok());
    EXPECT_FALSE(all[1].ok());
}

TEST_F(PrivateSessionBus, CallsSentTogetherAnswerInOrderAndNamesAreLookedUp) {
    SessionBusCaller caller(std::chrono::seconds(5), address_);
    std::vector<DBusCall> calls;
    for (int i = 0; i < 20; ++i) {
        // Each script carries its index, so the reply tells which call it belongs to.
        calls.push_back({"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                         {QString("var image = \"%1\"; \"FillMode\", 3) \"Color\", \"#000000\"").arg(i)}});
    }
    calls.push_back({"org.kde.nobody", "/", "org.kde.Nobody", "x", {}});
    auto replies = caller.callAll(calls);
    ASSERT_EQ(replies.size(), calls.size());
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(replies[static_cast<std::size_t>(i)].ok());
        // The tab belongs to the check: without it, the prefix 1 would also match the replies 10
        // to 19.
        EXPECT_TRUE(replies[static_cast<std::size_t>(i)]->front().toString().startsWith(QString("%1\t").arg(i)));
    }
    // The call to a name nobody owns fails alone; the twenty before it keep their answers.
    EXPECT_FALSE(replies.back().ok());

    auto there = caller.nameHasOwner("org.kde.plasmashell");
    ASSERT_TRUE(there.ok()) << there.error().message;
    EXPECT_TRUE(*there);
    // A name without an owner is a successful answer of false, not an error.
    auto absent = caller.nameHasOwner("org.pcmanfm.PCManFM");
    ASSERT_TRUE(absent.ok()) << absent.error().message;
    EXPECT_FALSE(*absent);
}

}  // namespace
}  // namespace kestrelle::wallpaper

#include "session_bus_test.moc"
