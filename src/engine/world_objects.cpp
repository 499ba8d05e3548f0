#include "engine/world_objects.h"
