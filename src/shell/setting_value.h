#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

// The three forms a setting's value takes: a text, a 32-bit integer or a
// 32-bit float. The run-time store and the `other` map of settings.ron hold
// the same forms and compare them the same way; they list them in different
// orders, and the first form is what a value without one starts as.
namespace kr::shell {

struct TextForm {
    std::string value;
    bool operator==(const TextForm&) const = default;
};

struct IntForm {
    std::int32_t value = 0;
    bool operator==(const IntForm&) const = default;
};

struct FloatForm {
    float value = 0;
    bool operator==(const FloatForm&) const = default;
};

template <typename... Forms>
struct FormValue {
    using Text = TextForm;
    using Int = IntForm;
    using Float = FloatForm;

    std::variant<Forms...> v;

    // The first form, empty or zero.
    FormValue() = default;
    template <typename Form>
    requires(std::is_same_v<Form, Forms> || ...) FormValue(Form form) : v(std::move(form)) {}
    // The same form and payload from a value that lists the forms in
    // another order.
    template <typename... Other>
    explicit FormValue(const FormValue<Other...>& other)
        : v(std::visit([](const auto& form) -> std::variant<Forms...> { return form; }, other.v)) {}

    bool operator==(const FormValue&) const = default;
};

}  // namespace kr::shell
