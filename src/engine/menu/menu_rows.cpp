#include "engine/menu/menu_rows.h"
