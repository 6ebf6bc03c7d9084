#include "platform/wallpaper/dbus_caller.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace kestrelle::wallpaper {

SessionBusCaller::SessionBusCaller(std::chrono::milliseconds timeout) : timeout_(timeout) {}

Status SessionBusCaller::call(const DBusCall& call) {
    const std::string what = call.interface + "." + call.method + " on " + call.service + call.path;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return makeError("No D-Bus session bus for " + what + ": " + bus.lastError().message().toStdString());
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromStdString(call.service), QString::fromStdString(call.path),
        QString::fromStdString(call.interface), QString::fromStdString(call.method));
    for (const auto& argument : call.arguments) message << QString::fromStdString(argument);
    QDBusMessage reply = bus.call(message, QDBus::Block, static_cast<int>(timeout_.count()));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return makeError(what + " failed: " + reply.errorName().toStdString() + ": " +
                         reply.errorMessage().toStdString());
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return makeError(what + " got no reply");
    }
    return Status::success();
}

}  // namespace kestrelle::wallpaper
