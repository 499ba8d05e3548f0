#include "engine/game_step.h"
