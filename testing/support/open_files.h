#pragma once

// Benchmarks that open thousands of flows at once need more descriptors than a shell's
// usual soft limit.

namespace korvel::testing {

// Raises this process's soft limit of open files to its hard limit; leaves it as it is when
// the limit cannot be read or set.
void raiseOpenFiles();

}  // namespace korvel::testing
