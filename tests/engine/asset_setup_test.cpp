#include "engine/asset_setup.h"
