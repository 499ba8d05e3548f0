#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/panic.h"

namespace kr {

namespace detail {

// Asking a Result for the side it does not hold is a broken invariant of the
// caller, not an error to report: it ends the thread like any other.
[[noreturn]] inline void panic_on_value_of_error(std::string_view error) {
    platform::panic("value() of a Result that holds an error: " + std::string(error));
}
[[noreturn]] inline void panic_on_value_of_error() {
    platform::panic("value() of a Result that holds an error");
}
[[noreturn]] inline void panic_on_error_of_success() {
    platform::panic("error() of a Result that holds no error");
}

}  // namespace detail

// The error side of a Result, kept distinct from the value side so that a
// Result<std::string> can still tell a value from an error.
template <typename E>
struct Err {
    E error;
};

template <typename E>
Err<std::decay_t<E>> err(E&& error) {
    return Err<std::decay_t<E>>{std::forward<E>(error)};
}
inline Err<std::string> err(const char* error) {
    return Err<std::string>{error};
}

// The one fallible-result type of the project: a value, or an error (by
// default a text the caller reports and carries on from).
template <typename T, typename E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<E, F>>>
    Result(Err<F> e) : data_(std::in_place_index<1>, E(std::move(e.error))) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return *held_value(*this); }
    const T& value() const& { return *held_value(*this); }
    T&& value() && { return std::move(*held_value(*this)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    E& error() & { return *held_error(*this); }
    const E& error() const& { return *held_error(*this); }
    E&& error() && { return std::move(*held_error(*this)); }

private:
    // The side asked for, const or not as the Result is; a panic when the
    // Result holds the other side.
    template <typename Self>
    static auto* held_value(Self& self) {
        if (!self.ok()) {
            if constexpr (std::is_convertible_v<const E&, std::string_view>) {
                detail::panic_on_value_of_error(*std::get_if<1>(&self.data_));
            } else {
                detail::panic_on_value_of_error();
            }
        }
        return std::get_if<0>(&self.data_);
    }
    template <typename Self>
    static auto* held_error(Self& self) {
        if (self.ok()) {
            detail::panic_on_error_of_success();
        }
        return std::get_if<1>(&self.data_);
    }

    std::variant<T, E> data_;
};

// A Result that carries no value: success, or an error.
template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    // User-provided, so that `return {};` leaves the error's storage untouched.
    Result() {}
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<E, F>>>
    Result(Err<F> e) : error_(std::in_place, std::move(e.error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    E& error() & { return *held_error(*this); }
    const E& error() const& { return *held_error(*this); }
    E&& error() && { return std::move(*held_error(*this)); }

private:
    template <typename Self>
    static auto* held_error(Self& self) {
        if (self.ok()) {
            detail::panic_on_error_of_success();
        }
        return &*self.error_;
    }

    // Success is the common path: it must not construct an error.
    std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace kr

// Error forwarding for functions that return a Result: the first failure ends
// the function and hands its error on, converted to the function's own error
// type. KR_TRY binds the value of a successful step to `var`; KR_CHECK runs a
// step whose value, if any, is not kept.
#define KR_TRY(var, expr)                         \
    auto var = (expr);                            \
    if (!var.ok()) {                              \
        return ::kr::err(std::move(var).error()); \
    }
#define KR_CHECK(expr)                                                \
    do {                                                              \
        if (auto kr_check_result_ = (expr); !kr_check_result_.ok()) { \
            return ::kr::err(std::move(kr_check_result_).error());    \
        }                                                             \
    } while (false)
