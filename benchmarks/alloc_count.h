#pragma once

#include <cstdint>

namespace tintwell::bench {

// Heap allocations made by this process so far, from any thread.
std::uint64_t allocationCount();
// Bytes of heap blocks allocated and not yet freed, as the allocator sized
// them (a block's usable size, so a little over what was asked for).
std::int64_t liveBytes();

} // namespace tintwell::bench
