// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A value or an error, for the layer's inner functions. Errors are rich inside
// the layer (a message that names the fault) and become the classic return
// value or run-time error number at the boundary.

#include <string>
#include <utility>
#include <variant>

namespace kestrelle {

enum class ErrorKind {
    // Tried, and it did not work.
    Failed,
    // Nothing was tried: the operation is not available here at all (a
    // desktop whose wallpaper cannot be set).
    Unsupported,
    // Done but not seen yet: the change is kept where it belongs and takes
    // effect later (a desktop keeps the new wallpaper in its settings and
    // shows it once its own component runs).
    Deferred,
    // Done, short of a part of it that failed: what was done stands (the
    // wallpaper is set, but it will not be set again at the next login).
    Incomplete,
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Failed;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}            // NOLINT: implicit by design
    Result(Error error) : data_(std::move(error)) {}        // NOLINT: implicit by design

    [[nodiscard]] bool ok() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &std::get<0>(data_); }
    const T* operator->() const { return &std::get<0>(data_); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    [[nodiscard]] const Error& error() const { return std::get<1>(data_); }

private:
    std::variant<T, Error> data_;
};

// Success or an error, for operations that produce nothing.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit by design
    static Status success() { return {}; }

    [[nodiscard]] bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    [[nodiscard]] const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

inline Error makeError(std::string message) { return Error{std::move(message)}; }
inline Error makeUnsupported(std::string message) { return Error{std::move(message), ErrorKind::Unsupported}; }
inline Error makeDeferred(std::string message) { return Error{std::move(message), ErrorKind::Deferred}; }
inline Error makeIncomplete(std::string message) { return Error{std::move(message), ErrorKind::Incomplete}; }

}  // namespace kestrelle
