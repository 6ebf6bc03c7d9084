// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/dbus_caller.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

#include <optional>

namespace kestrelle::wallpaper {
namespace {

// Carries a DBusCall over Qt D-Bus and hands back either the reply's arguments or an error that
// names the call. SessionBusCaller first gets a connection from connect, then sends what toMessage
// builds and reads the answer with fromReply, so single and batched calls report failures alike.
// The DBusCaller base builds its own callAll and nameHasOwner on the virtual call, so a subclass
// has to supply only that one method.
QDBusMessage toMessage(const DBusCall& call) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromStdString(call.service), QString::fromStdString(call.path),
        QString::fromStdString(call.interface), QString::fromStdString(call.method));
    message.setArguments(call.arguments);
    return message;
}

Result<QVariantList> fromReply(const DBusCall& call, const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return makeError(call.describe() + " failed: " + reply.errorMessage().toStdString() + " (" +
                         reply.errorName().toStdString() + ")");
    }
    // Without this check a message that is neither error nor reply would come back as a list of
    // arguments and read as success.
    if (reply.type() != QDBusMessage::ReplyMessage) return makeError(call.describe() + " got no reply");
    return reply.arguments();
}

}  // namespace

std::string DBusCall::describe() const { return interface + "." + method + " on " + service; }

// Calls one after another, each waiting for its reply. A failed call is stored as an error and
// does not stop the rest, so entry i answers calls[i].
std::vector<Result<QVariantList>> DBusCaller::callAll(const std::vector<DBusCall>& calls) {
    std::vector<Result<QVariantList>> replies;
    replies.reserve(calls.size());
    for (const auto& c : calls) replies.push_back(call(c));
    return replies;
}

// Asks the bus itself, so the named program need not run. An error means the question went
// unanswered, which callers must keep apart from a plain false.
Result<bool> DBusCaller::nameHasOwner(const std::string& name) {
    auto reply = call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                       {QString::fromStdString(name)}});
    if (!reply) return reply.error();
    if (reply->isEmpty()) return makeError("The session bus gave no answer whether " + name + " runs");
    return reply->front().toBool();
}

SessionBusCaller::SessionBusCaller(std::chrono::milliseconds timeout, std::string busAddress)
    : timeout_(timeout), busAddress_(std::move(busAddress)) {}

namespace {

// The connection to use, or the reason there is none.
Result<QDBusConnection> connect(const std::string& address) {
    // Qt keeps connections by name. The same address gives the same name, so later calls reuse the
    // open connection instead of making another.
    const QString name = QString::fromStdString("kestrelle-wallpaper " + address);
    QDBusConnection bus = address.empty() ? QDBusConnection::sessionBus()
                                          : QDBusConnection::connectToBus(QString::fromStdString(address), name);
    if (bus.isConnected()) return bus;
    const std::string reason = bus.lastError().message().toStdString();
    // A named connection that failed stays failed; drop it so that the
    // next call tries again.
    if (!address.empty()) QDBusConnection::disconnectFromBus(name);
    return makeError("There is no D-Bus session bus to reach the desktop" +
                     (reason.empty() ? std::string() : ": " + reason));
}

}  // namespace

Result<QVariantList> SessionBusCaller::call(const DBusCall& call) {
    auto bus = connect(busAddress_);
    if (!bus) return makeError(bus.error().message + " (for " + call.describe() + ")");
    return fromReply(call, bus->call(toMessage(call), QDBus::Block, static_cast<int>(timeout_.count())));
}

std::vector<Result<QVariantList>> SessionBusCaller::callAll(const std::vector<DBusCall>& calls) {
    std::vector<Result<QVariantList>> replies;
    auto bus = connect(busAddress_);
    if (!bus) {
        // One error per call even without a bus, so that callers can still match results to calls
        // by index.
        for (const auto& c : calls) replies.push_back(makeError(bus.error().message + " (for " + c.describe() + ")"));
        return replies;
    }
    std::vector<QDBusPendingCall> pending;
    pending.reserve(calls.size());
    for (const auto& c : calls) pending.push_back(bus->asyncCall(toMessage(c), static_cast<int>(timeout_.count())));
    // All calls are already under way here, so waiting in order costs about as long as the slowest
    // reply, not the sum of them.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        pending[i].waitForFinished();
        replies.push_back(fromReply(calls[i], pending[i].reply()));
    }
    return replies;
}

}  // namespace kestrelle::wallpaper
