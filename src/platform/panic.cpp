#include "platform/panic.h"

namespace kr::platform {

void panic(const std::string& message) { throw Panic(message); }

}  // namespace kr::platform
