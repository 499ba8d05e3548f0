#include "render/sprite_instance.h"
#include <gtest/gtest.h>
