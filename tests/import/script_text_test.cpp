#include "import/script_text.h"

#include <gtest/gtest.h>

namespace kr::import {
namespace {}  // namespace
}  // namespace kr::import
