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

// Answers evaluateScript as Plasma does: an empty reply, or an error reply
// when told to fail.
class PlasmaShellDouble : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    QStringList scripts() const {
        QMutexLocker lock(&mutex_);
        return scripts_;
    }
    void failWith(const QString& message) {
        QMutexLocker lock(&mutex_);
        failure_ = message;
    }

public slots:
    QString evaluateScript(const QString& script) {
        QMutexLocker lock(&mutex_);
        scripts_ << script;
        if (!failure_.isEmpty()) sendErrorReply("org.kde.plasmashell.error", failure_);
        return {};
    }

private:
    mutable QMutex mutex_;
    QStringList scripts_;
    QString failure_;
};

class PrivateSessionBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_ = new QProcess;
        daemon_->setProgram("dbus-daemon");
        daemon_->setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
        daemon_->start();
        if (daemon_->waitForStarted(5000)) {
            while (!daemon_->canReadLine() && daemon_->waitForReadyRead(5000)) {
            }
            address_ = daemon_->readLine().trimmed().toStdString();
        }
        if (address_.empty()) return;

        thread_ = new QThread;
        thread_->start();
        plasma_ = new PlasmaShellDouble;
        plasma_->moveToThread(thread_);
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(address_), "plasma double");
        serving_ = service.isConnected() && service.registerService("org.kde.plasmashell") &&
                   service.registerObject("/PlasmaShell", plasma_, QDBusConnection::ExportAllSlots);
    }

    static void TearDownTestSuite() {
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
        if (!daemon_) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(address_.empty()) << "dbus-daemon gave no address";
        ASSERT_TRUE(serving_) << "the Plasma stand-in could not take its name on the bus";
        ASSERT_TRUE(folder_.isValid());
        file_ = folder_.filePath("sun \"set\".bmp").toStdString();
        std::ofstream(file_) << "BM";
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

TEST_F(PrivateSessionBus, ThePlasmaShellReceivesTheScript) {
    PlasmaAdapter adapter(std::make_shared<SessionBusCaller>(std::chrono::seconds(5), address_));
    auto status = adapter.apply({file_, true, qRgb(1, 2, 3)});
    ASSERT_TRUE(status.ok()) << status.error().message;
    ASSERT_EQ(plasma_->scripts().size(), 1);
    const std::string uri = "file://" + folder_.path().toStdString() + "/sun%20%22set%22.bmp";
    EXPECT_EQ(plasma_->scripts().front().toStdString(), plasmaWallpaperScript(uri, true, qRgb(1, 2, 3)));
}

TEST_F(PrivateSessionBus, AnErrorReplyNoServiceOrNoBusIsReported) {
    plasma_->failWith("Widgets are locked");
    PlasmaAdapter adapter(std::make_shared<SessionBusCaller>(std::chrono::seconds(5), address_));
    auto status = adapter.apply({file_, false, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("Widgets are locked"), std::string::npos) << status.error().message;

    SessionBusCaller caller(std::chrono::seconds(5), address_);
    status = caller.call({"org.kde.nobody", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript", {"1"}});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("org.kde.nobody"), std::string::npos) << status.error().message;

    SessionBusCaller nowhere(std::chrono::seconds(5), "unix:path=" + folder_.filePath("no-bus").toStdString());
    status = nowhere.call({"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript", {"1"}});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("No D-Bus session bus"), std::string::npos) << status.error().message;
}

}  // namespace
}  // namespace kestrelle::wallpaper

#include "session_bus_test.moc"
