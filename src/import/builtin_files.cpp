#include "import/builtin_files.h"
