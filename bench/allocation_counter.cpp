// Counts every heap allocation of the process by standing in for the C allocator's entry
// points and handing each call on to glibc's own implementation.
#include <cerrno>
#include <cstddef>

#include "bench_support.h"

namespace {
long allocationCount = 0;  // relaxed atomic updates: the driver allocates from its threads
}

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) {
    __atomic_add_fetch(&allocationCount, 1, __ATOMIC_RELAXED);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    __atomic_add_fetch(&allocationCount, 1, __ATOMIC_RELAXED);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    __atomic_add_fetch(&allocationCount, 1, __ATOMIC_RELAXED);
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    __atomic_add_fetch(&allocationCount, 1, __ATOMIC_RELAXED);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    *result = memalign(alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}
void free(void* pointer) {
    __libc_free(pointer);
}
}

long bench::heapAllocations() {
    return __atomic_load_n(&allocationCount, __ATOMIC_RELAXED);
}
