#pragma once
// What an operation that can fail gives back: its value, or the Error that kept it from
// one. Like std::expected (which C++20's library lacks); a result left unread does not build.
// It has no conversion to bool: success is asked for by name (ok()), so that no test of the
// older "an error is there" kind reads the other way round unnoticed.
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

struct Error {
    Error() = default;
    explicit Error(std::string text, std::size_t at = 0, std::string path = {})
        : message(std::move(text)), offset(at), field(std::move(path)) {}
    // Nothing there to read, in those words ("missing").
    static Error absent(std::string text) {
        Error e(std::move(text));
        e.missing = true;
        return e;
    }

    std::string message;  // what went wrong, in the words a user reads (a log line, a tool's message)
    // Where, for a reader of structured input: the byte of a text at which it stopped (a
    // malformed text), or the path of the field whose value did not fit ("St[2].bs").
    std::size_t offset = 0;
    std::string field;
    // Nothing was there to read (no such file): callers that take absence for an answer tell
    // it from a fault.
    bool missing = false;
};

namespace detail {
inline const std::string& noMessage() {
    static const std::string none;
    return none;
}
}  // namespace detail

template <class T>
class [[nodiscard]] Result {
public:
    template <class U = T>
        requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Error>)
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }

    // Only on success.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Only on failure.
    const Error& error() const { return std::get<1>(state_); }
    // The error's message; empty on success.
    const std::string& message() const { return ok() ? detail::noMessage() : error().message; }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }

    // Only on failure.
    const Error& error() const { return *error_; }
    // The error's message; empty on success.
    const std::string& message() const { return error_ ? error_->message : detail::noMessage(); }

private:
    std::optional<Error> error_;
};

// Success or the Error: what an operation that gives nothing else back returns.
using Status = Result<void>;

}  // namespace engine
