#include "platform/wallpaper/dbus_caller.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace kestrelle::wallpaper {

SessionBusCaller::SessionBusCaller(std::chrono::milliseconds timeout, std::string busAddress)
    : timeout_(timeout), busAddress_(std::move(busAddress)) {}

Status SessionBusCaller::call(const DBusCall& call) {
    const std::string what = call.interface + "." + call.method + " on " + call.service + call.path;
    const QString connectionName = QString::fromStdString("kestrelle-wallpaper " + busAddress_);
    QDBusConnection bus = busAddress_.empty()
                              ? QDBusConnection::sessionBus()
                              : QDBusConnection::connectToBus(QString::fromStdString(busAddress_), connectionName);
    if (!bus.isConnected()) {
        const std::string reason = bus.lastError().message().toStdString();
        // A named connection that failed stays failed; drop it so that the
        // next call tries again.
        if (!busAddress_.empty()) QDBusConnection::disconnectFromBus(connectionName);
        return makeError("No D-Bus session bus for " + what + ": " + reason);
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
