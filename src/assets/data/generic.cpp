#include "assets/data/generic.h"
