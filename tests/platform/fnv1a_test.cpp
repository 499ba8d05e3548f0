/*
 * Checks the 64-bit and 32-bit FNV-1a hashes against fixed digests, then checks that feed_zero
 * leaves the same value as feeding one zero byte.
 */
#include "platform/fnv1a.h"

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

template <typename Hash>
auto digest(std::string_view bytes) {
    Hash hash;
    hash.feed(bytes);
    return hash.value;
}

TEST(Fnv1a, GivesTheReferenceValues) {
    EXPECT_EQ(digest<Fnv1a64>(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(digest<Fnv1a64>("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(digest<Fnv1a64>("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(digest<Fnv1a32>(""), 0x811c9dc5u);
    EXPECT_EQ(digest<Fnv1a32>("a"), 0xe40c292cu);
    EXPECT_EQ(digest<Fnv1a32>("foobar"), 0xbf9cf968u);
}

TEST(Fnv1a, AZeroStepIsAZeroByte) {
    Fnv1a64 zero;
    zero.feed_zero();
    // The length is given because a string_view made from the literal alone would stop at the zero
    // and be empty.
    EXPECT_EQ(zero.value, digest<Fnv1a64>(std::string_view("\0", 1)));
    Fnv1a32 zero32;
    zero32.feed_zero();
    EXPECT_EQ(zero32.value, digest<Fnv1a32>(std::string_view("\0", 1)));
}

}  // namespace
}  // namespace kr::platform
