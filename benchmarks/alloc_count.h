#pragma once

#include <cstdint>

namespace tintwell::bench {

// Heap allocations made by this process so far, from any thread.
std::uint64_t allocationCount();

} // namespace tintwell::bench
