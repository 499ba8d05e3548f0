// Under AddressSanitizer a test program's leak check runs when its tests are
// done, from a GoogleTest environment's TearDown, rather than at the
// process's exit. At the exit Mesa's driver threads may be ending while the
// check stops every thread to scan them, and the check's tracer then crashed
// ("Tracer caught signal") after tests that had passed; here the tests' GL
// contexts are gone and no driver thread is ending. A leak still fails the
// program: the check ends it with its error code, and the exit's check does
// not run again.
#if defined(__SANITIZE_ADDRESS__)

#include <sanitizer/lsan_interface.h>

#include <gtest/gtest.h>

namespace {

class LeakCheckAtEnd : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};

const ::testing::Environment* const kLeakCheckAtEnd =
    ::testing::AddGlobalTestEnvironment(new LeakCheckAtEnd);

}  // namespace

#endif
