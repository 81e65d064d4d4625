#pragma once

#include <cstddef>

namespace korvel::netstack {

// Copies n bytes with stores that go past this core's caches (non-temporal stores, where
// the processor has them; a plain copy elsewhere and for short runs). For bytes that this
// thread will not read again but another thread reads next: the store then neither waits
// for the cache lines that thread's core holds nor evicts this thread's own working set.
// The stores are complete (fenced) when it returns.
void streamingCopy(std::byte* to, const std::byte* from, std::size_t n);

}  // namespace korvel::netstack
