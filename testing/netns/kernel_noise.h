#pragma once

#include <cstddef>
#include <span>

namespace korvel::testing::netns {

// Packets the namespace's kernel sends on its own that no test asked for: router and
// neighbour discovery, multicast listener reports, IGMP and anything addressed to a
// multicast or broadcast address. The harness drops them before the stack, so that
// tests see only their own traffic.
bool isKernelNoise(std::span<const std::byte> packet);

}  // namespace korvel::testing::netns
