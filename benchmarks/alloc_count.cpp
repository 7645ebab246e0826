// Counts every heap allocation of the benchmark process, and the bytes its
// blocks hold. Qt's containers call malloc directly, so besides a counting
// operator new the C allocation entry points are replaced too; all of them
// forward to glibc's own allocator.
#include "alloc_count.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

extern "C" {
// glibc exports these under its own names, but no header declares them. The replacements below
// call them because a call to plain malloc or free from inside a replacement would come straight
// back to itself.
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

// Both totals are constant-initialised, so they are already valid for allocations made while other
// static objects are being constructed.
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::int64_t> live{0};

void counted() { allocations.fetch_add(1, std::memory_order_relaxed); }

// Adds a block's bytes to the live total with sign 1, or takes them off with sign -1. The size is
// asked of the allocator each time, so no record of the request is needed and both directions
// agree. The block must still be allocated when this runs.
void held(void* block, int sign)
{
    if (block != nullptr)
        live.fetch_add(sign * static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}

void* taken(void* block)
{
    held(block, 1);
    return block;
}

// Does no counting itself, because the malloc it calls is the replacement below. A size of 0
// becomes 1, since operator new has to return a non-null pointer even then.
void* newBlock(std::size_t size)
{
    if (void* block = malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* newAlignedBlock(std::size_t size, std::align_val_t alignment)
{
    if (void* block = memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

} // namespace

std::uint64_t tintwell::bench::allocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

std::int64_t tintwell::bench::liveBytes()
{
    return live.load(std::memory_order_relaxed);
}

extern "C" {

void* malloc(std::size_t size) noexcept
{
    // Counted before the outcome is known, so a request that fails counts too, while taken adds no
    // bytes for its null.
    counted();
    return taken(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    counted();
    return taken(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) noexcept
{
    counted();
    // The old size has to be read before the call, which may free the block. Growing a block of 24
    // usable bytes to 40 takes 24 off and adds 40, a net 16. A null block, where realloc acts as
    // malloc, takes nothing off.
    held(block, -1);
    void* moved = __libc_realloc(block, size);
    // A failed realloc leaves the old block as it was; one to size 0 frees it.
    held(moved == nullptr && size != 0 ? block : moved, 1);
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    counted();
    return taken(__libc_memalign(alignment, size));
}

void free(void* block) noexcept
{
    // The size can be read only while the block is still allocated, so this comes before the
    // release. The allocation count never goes down.
    held(block, -1);
    __libc_free(block);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    // Counted inside memalign; counting here as well would make one request two.
    return memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept
{
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 16 & 15 is 0 and
    // passes, 24 & 23 is 16 and is refused. Failures are reported by the return value, and *block
    // is then left untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* result = memalign(alignment, size);
    if (result == nullptr)
        return ENOMEM;
    *block = result;
    return 0;
}

} // extern "C"

void* operator new(std::size_t size) { return newBlock(size); }
void* operator new[](std::size_t size) { return newBlock(size); }
// The nothrow forms skip newBlock because they must return null on failure, not throw.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return malloc(size == 0 ? 1 : size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return newAlignedBlock(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return newAlignedBlock(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

// Each form of new ends in malloc or memalign, and glibc's free takes blocks from both, so the
// size and alignment arguments can be ignored.
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete(void* block, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { free(block); }
