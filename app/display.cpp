// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>

#include <vector>

namespace kestrelle {

namespace {

// Qt's offscreen platform always starts; put last in the list it tells that
// every platform before it failed.
const QString kLastResort = QStringLiteral("offscreen");

// Qt's messages while the platform starts. When a display is reached they
// are passed on as they came; when none is, the one sentence replaces them.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage>& heldMessages() {
    static std::vector<HeldMessage> held;
    return held;
}
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    heldMessages().push_back({type, QByteArray(context.category ? context.category : ""), text});
}

QString firstPlatform(const QString& list) {
    const QStringList names = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty()) return QStringLiteral("xcb");
    // "name:option=value" passes options to the platform plugin.
    return names.constFirst().section(QLatin1Char(':'), 0, 0);
}

// Whether Qt said it has no plugin for the platform at all.
bool pluginMissing(const QString& platform) {
    const QString said = QStringLiteral("Could not find the Qt platform plugin \"%1\"").arg(platform);
    for (const HeldMessage& m : heldMessages())
        if (m.text.startsWith(said)) return true;
    return false;
}

// The sentence for a platform that could not start, from the settings that
// name its display ("DISPLAY" for xcb, "WAYLAND_DISPLAY" for wayland).
std::string unreachableDisplay(const QString& platform, const QString& display) {
    const std::string prefix = "cannot show the windows: ";
    if (pluginMissing(platform))
        return prefix + "Qt's platform plugin \"" + platform.toStdString() + "\" is not installed";
    if (platform == QLatin1String("xcb")) {
        if (display.isEmpty()) return prefix + "no X display is set (DISPLAY is empty)";
        return prefix + "the X display \"" + display.toStdString() + "\" cannot be reached";
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (display.isEmpty()) return prefix + "no Wayland display is set (WAYLAND_DISPLAY is empty)";
        return prefix + "the Wayland display \"" + display.toStdString() + "\" cannot be reached";
    }
    return prefix + "Qt's \"" + platform.toStdString() + "\" platform could not start";
}

}  // namespace

std::unique_ptr<QApplication> openDisplay(const QStringList& givenArguments, const QString& platform,
                                          const QString& display, std::string& failure) {
    const QString wanted = platform.isEmpty() ? QStringLiteral("xcb") : platform;
    const bool offscreenAsked = wanted.split(QLatin1Char(';')).contains(kLastResort);
    const QByteArray list = (offscreenAsked ? wanted : wanted + QLatin1Char(';') + kLastResort).toLocal8Bit();

    // "-platform" on the command line wins over QT_QPA_PLATFORM, and unlike
    // the environment it is not passed on to the programs this one starts.
    // QApplication keeps the arguments it is given for its whole life.
    static std::vector<QByteArray> storage;
    static std::vector<char*> arguments;
    static int count = 0;
    storage = {givenArguments.isEmpty() ? QByteArray("kestrelle") : givenArguments.constFirst().toLocal8Bit(),
               QByteArray("-platform"), list};
    for (qsizetype i = 1; i < givenArguments.size(); ++i) storage.push_back(givenArguments[i].toLocal8Bit());
    arguments.clear();
    for (QByteArray& a : storage) arguments.push_back(a.data());
    arguments.push_back(nullptr);
    count = static_cast<int>(storage.size());

    heldMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(count, arguments.data());
    qInstallMessageHandler(previous);

    if (!offscreenAsked && QGuiApplication::platformName() == kLastResort) {
        application.reset();
        const QString tried = firstPlatform(wanted);
        const char* setting = tried == QLatin1String("xcb") ? "DISPLAY" : "WAYLAND_DISPLAY";
        const bool xcb = tried == QLatin1String("xcb");
        failure = unreachableDisplay(tried, xcb && !display.isEmpty() ? display : qEnvironmentVariable(setting));
        heldMessages().clear();
        return nullptr;
    }
    for (const HeldMessage& m : heldMessages()) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.isEmpty() ? nullptr : m.category.constData());
        previous(m.type, context, m.text);
    }
    heldMessages().clear();
    return application;
}

}  // namespace kestrelle
