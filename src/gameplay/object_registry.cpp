#include "gameplay/object_registry.h"
