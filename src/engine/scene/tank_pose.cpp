#include "engine/scene/tank_pose.h"
