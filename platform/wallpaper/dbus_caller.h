// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Method calls on the session bus, behind an interface so that tests can
// record the calls instead of making them.

#include "platform/common/result.h"

#include <QVariantList>

#include <chrono>
#include <string>
#include <vector>

namespace kestrelle::wallpaper {

struct DBusCall {
    std::string service;
    std::string path;
    std::string interface;
    std::string method;
    // Each in its D-Bus form: a QString is sent as a string, an int as int32,
    // a QDBusVariant as a variant.
    QVariantList arguments;

    // A short description for messages: "org.kde.PlasmaShell.evaluateScript
    // on org.kde.plasmashell".
    std::string describe() const;
};

class DBusCaller {
public:
    virtual ~DBusCaller() = default;
    // Waits for the reply and returns its arguments; an error reply or no
    // reply is an error that says which call failed and why.
    virtual Result<QVariantList> call(const DBusCall& call) = 0;
    // Sends every call before waiting for the first reply, so that many
    // small calls cost about one round trip. One result per call, in order.
    virtual std::vector<Result<QVariantList>> callAll(const std::vector<DBusCall>& calls);
    // Whether some program owns the name on the bus right now.
    Result<bool> nameHasOwner(const std::string& name);
};

// The real caller, on Qt D-Bus: the user's session bus, or the bus at the
// given address (a private bus, e.g. for tests).
class SessionBusCaller : public DBusCaller {
public:
    explicit SessionBusCaller(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                              std::string busAddress = {});
    Result<QVariantList> call(const DBusCall& call) override;
    std::vector<Result<QVariantList>> callAll(const std::vector<DBusCall>& calls) override;

private:
    std::chrono::milliseconds timeout_;
    std::string busAddress_;
};

}  // namespace kestrelle::wallpaper
