/*
 * Checks Result and Status from both sides: what a success or an error reports, and what happens
 * when a caller asks for the side that is not there. Values come from parse_digit or are built
 * directly, while errors go through err(), which marks them as such. The misuse cases run inside
 * panic_text, which turns a thrown Panic into its text so that the exact wording can be compared.
 */
#include "platform/result.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/panic.h"

namespace kr {
namespace {

Result<int> parse_digit(char c) {
    if (c < '0' || c > '9') {
        return err("not a digit");
    }
    // Digits are contiguous in the character set, so '7' - '0' gives the int 7.
    return c - '0';
}

TEST(Result, HoldsValueOrError) {
    Result<int> ok = parse_digit('7');
    ASSERT_TRUE(ok.ok());
    EXPECT_TRUE(static_cast<bool>(ok));
    EXPECT_EQ(*ok, 7);

    Result<int> bad = parse_digit('x');
    ASSERT_FALSE(bad.ok());
    EXPECT_FALSE(static_cast<bool>(bad));
    EXPECT_EQ(bad.error(), "not a digit");
}

// Both sides are std::string here, so the type cannot tell them apart; only the err() wrapper
// makes the second one an error.
TEST(Result, StringValueIsNotMistakenForError) {
    Result<std::string> value = std::string("text");
    Result<std::string> error = err(std::string("text"));
    EXPECT_TRUE(value.ok());
    EXPECT_EQ(value.value(), "text");
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.error(), "text");
}

TEST(Result, CarriesMoveOnlyValues) {
    Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
    ASSERT_TRUE(r.ok());
    // A unique_ptr cannot be copied, so value() is called on an rvalue to let the pointer move
    // out.
    std::unique_ptr<int> taken = std::move(r).value();
    EXPECT_EQ(*taken, 5);
}

TEST(Result, CustomErrorType) {
    enum class Why { a, b };
    Result<int, Why> r = err(Why::b);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Why::b);
}

TEST(Status, DefaultIsSuccessAndErrorCarriesText) {
    Status fine;
    EXPECT_TRUE(fine.ok());
    Status failed = err("disk full");
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "disk full");
}

// The panic's text, or "" when the call did not panic.
template <typename F>
std::string panic_text(F&& f) {
    // Only Panic is caught; another exception type passes through and fails the test that made the
    // call.
    try {
        f();
    } catch (const platform::Panic& p) {
        return p.what();
    }
    return "";
}

TEST(Result, AskingForTheSideItDoesNotHoldPanics) {
    Result<int> bad = parse_digit('x');
    Result<int> good = parse_digit('3');
    const Result<int>& const_bad = bad;
    const std::string value_of_error = "value() of a Result that holds an error: not a digit";
    const std::string error_of_value = "error() of a Result that holds no error";
    EXPECT_EQ(panic_text([&] { (void)bad.value(); }), value_of_error);
    EXPECT_EQ(panic_text([&] { (void)*bad; }), value_of_error);
    EXPECT_EQ(panic_text([&] { (void)const_bad.value(); }), value_of_error);
    EXPECT_EQ(panic_text([&] { (void)std::move(bad).value(); }), value_of_error);
    EXPECT_EQ(panic_text([&] { (void)good.error(); }), error_of_value);
    EXPECT_EQ(panic_text([&] { (void)std::move(good).error(); }), error_of_value);

    // An error type that is no text gives the message without it.
    enum class Why { a };
    Result<int, Why> why = err(Why::a);
    EXPECT_EQ(panic_text([&] { (void)why.value(); }), "value() of a Result that holds an error");

    Status fine;
    EXPECT_EQ(panic_text([&] { (void)fine.error(); }), error_of_value);
    EXPECT_EQ(panic_text([&] { (void)std::move(fine).error(); }), error_of_value);
}

}  // namespace
}  // namespace kr
