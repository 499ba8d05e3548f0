#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kr {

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
inline Err<std::string> err(const char* error) { return Err<std::string>{error}; }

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

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    E& error() & { return std::get<1>(data_); }
    const E& error() const& { return std::get<1>(data_); }
    E&& error() && { return std::get<1>(std::move(data_)); }

private:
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
    E& error() & { return *error_; }
    const E& error() const& { return *error_; }
    E&& error() && { return std::move(*error_); }

private:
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
