#pragma once
// A method call on the session bus with string arguments, behind an
// interface so that tests can record the calls instead of making them.

#include "platform/common/result.h"

#include <chrono>
#include <string>
#include <vector>

namespace kestrelle::wallpaper {

struct DBusCall {
    std::string service;
    std::string path;
    std::string interface;
    std::string method;
    std::vector<std::string> arguments;  // each sent as a D-Bus string
};

class DBusCaller {
public:
    virtual ~DBusCaller() = default;
    // Waits for the reply; an error reply or no reply is an error that says
    // which call failed and why.
    virtual Status call(const DBusCall& call) = 0;
};

// The real caller, on Qt D-Bus: the user's session bus, or the bus at the
// given address (a private bus, e.g. for tests).
class SessionBusCaller : public DBusCaller {
public:
    explicit SessionBusCaller(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                              std::string busAddress = {});
    Status call(const DBusCall& call) override;

private:
    std::chrono::milliseconds timeout_;
    std::string busAddress_;
};

}  // namespace kestrelle::wallpaper
