#pragma once

#include <cstddef>
#include <sched.h>
#include <unistd.h>

namespace tintwell::bench {

// Launches measured on whichever core the scheduler picks varied twice over
// in CPU time here. The programs measured run on one core, the session's
// servers on another, so all programs meet the same core and the same
// neighbours. With a single core, nothing is pinned.
enum class Role { Measured, Session };

inline void pinTo(Role role)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 2)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(role == Role::Measured ? cores - 1 : cores - 2), &set);
    sched_setaffinity(0, sizeof set, &set);
}

} // namespace tintwell::bench
