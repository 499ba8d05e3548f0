#include "game/reticle.h"
