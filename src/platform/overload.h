#pragma once

namespace kr {

// One visitor out of several lambdas, for std::visit over a variant of records:
// std::visit(Overload{[](const A&) {...}, [](const B&) {...}}, value).
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace kr
