// Freed memory is overwritten before it goes back to the heap, as a debug heap does: code that
// uses an object after it was deleted then fails at once instead of quietly reading the values
// the object had.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

void* operator new(std::size_t size) {
    void* memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* memory) noexcept {
    if (!memory)
        return;
    std::memset(memory, 0xDD, _msize(memory));
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    operator delete(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    operator delete(memory);
}
