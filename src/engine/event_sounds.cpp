#include "engine/event_sounds.h"
