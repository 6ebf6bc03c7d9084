// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run-time errors. A failing run-time operation raises a RuntimeError with the
// classic error number. A handler that expects a failure runs the risky
// statements in error-resume mode (ErrorResume): a failing statement is
// skipped and its error kept in Err() for a later test. An error that nothing
// traps abandons its handler and is shown to the user (runHandler).

#include <stdexcept>
#include <string>

namespace kestrelle::forms {

enum ErrorNumber : int {
    kErrInvalidProcedureCall = 5,
    kErrOutOfMemory = 7,
    kErrFileNotFound = 53,
    kErrDeviceUnavailable = 68,
    kErrPermissionDenied = 70,
    kErrPathFileAccess = 75,
    kErrPathNotFound = 76,
    kErrInvalidPropertyValue = 380,
    kErrInvalidPicture = 481,
    kErrCantOpenClipboard = 521,
};

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int number() const noexcept { return number_; }

private:
    int number_;
};

// The standard text of an error number ("Path not found").
std::string errorText(int number);
[[noreturn]] void raise(int number, const std::string& detail = {});

// The classic error object: the number and text of the last trapped error.
struct ErrObject {
    int Number = 0;
    std::string Description;
    void Clear() {
        Number = 0;
        Description.clear();
    }
};
ErrObject& Err();

// Error-resume mode for the lifetime of the object: each statement given to
// operator() that fails is skipped, its error kept in Err(). Entering the
// mode clears Err(), as the classic statement did.
class ErrorResume {
public:
    ErrorResume() { Err().Clear(); }
    ErrorResume(const ErrorResume&) = delete;
    ErrorResume& operator=(const ErrorResume&) = delete;

    template <class Statement>
    void operator()(Statement&& statement) {
        try {
            statement();
        } catch (const RuntimeError& e) {
            Err().Number = e.number();
            Err().Description = e.what();
        }
    }
};

}  // namespace kestrelle::forms
