#pragma once

#include <gtest/gtest.h>

#include "assets/dts.h"

namespace kr::test {

// Each coordinate within `tolerance`, each failure naming its coordinate's
// line, so a test sees which axis went wrong.
inline void expect_near(const assets::Point3& got, const assets::Point3& want,
                        float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace kr::test
