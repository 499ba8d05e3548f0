#include "engine/menu/menu_data.h"
