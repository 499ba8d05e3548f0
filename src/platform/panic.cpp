#include "platform/panic.h"

#include <memory>
#include <mutex>
#include <utility>

#include "platform/panic_hook.h"

namespace kr::platform {

namespace {

std::mutex g_hook_mutex;
// Shared, so that a hook replaced while another thread runs it stays alive
// until that call returns.
std::shared_ptr<const PanicHook> g_hook;

}  // namespace

PanicHook set_panic_hook(PanicHook hook) {
    auto next = hook ? std::make_shared<const PanicHook>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> guard(g_hook_mutex);
    std::shared_ptr<const PanicHook> previous = std::exchange(g_hook, std::move(next));
    return previous ? *previous : PanicHook{};
}

void panic(const std::string& message, const char* file, std::uint32_t line) {
    std::shared_ptr<const PanicHook> hook;
    {
        std::lock_guard<std::mutex> guard(g_hook_mutex);
        hook = g_hook;
    }
    if (hook) {
        (*hook)(PanicInfo{message, file != nullptr ? file : "", line});
    }
    throw Panic(message);
}

}  // namespace kr::platform
