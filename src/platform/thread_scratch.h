#pragma once

namespace kr::platform {

// Runs `cleanup(object)` on this thread when the body of the Thread it runs
// on ends, the later registered first. On a thread Thread::start did not
// make (the main thread, a library's) it never runs: the object lives to
// the process's end.
void at_thread_end(void (*cleanup)(void*), void* object);

// An object of the calling thread's own, made at its first use there and
// destroyed when the thread's body ends; `Tag` tells two uses of one type
// apart. It stands in for a `thread_local` object with a destructor, which
// is unsafe in the Windows build: MinGW-w64's emulated thread-local storage
// may free an object's memory at the thread's exit before its destructor
// runs, and the destructor then writes into, or frees, memory the heap has
// handed on. Only trivially destructible `thread_local`s (a pointer here)
// are kept. A use after the object's cleanup (from a cleanup registered
// before it) makes a fresh one, cleaned up in its turn, never the freed one.
template <typename Tag, typename T>
T& thread_scratch() {
    thread_local T* object = nullptr;
    if (object == nullptr) {
        object = new T();
        at_thread_end(
            [](void* p) {
                delete static_cast<T*>(p);
                object = nullptr;
            },
            object);
    }
    return *object;
}

}  // namespace kr::platform
