#pragma once

// What the live tests share: the world of the tests' own prefix, and views of a
// namespace's network state.

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

// The settings of the tests' worlds: the environment's (KORVEL_WORLD_*), with a prefix of
// their own ("kvlive") by default, so a run of scripts/run beside them is left alone.
world::WorldSettings liveWorldSettings();

// The absolute path of the `ip` tool (for programs spawned without a PATH lookup).
std::string ipTool();

// The network state of a namespace that a tunnel changes: its links, addresses and routes
// (IPv4 and IPv6, every table), as sorted lines of `ip`.
struct NetworkState {
  std::vector<std::string> links;
  std::vector<std::string> addresses;
  std::vector<std::string> routes;
  bool operator==(const NetworkState&) const = default;
};
NetworkState networkStateOf(const netns::NetworkNamespace& ns);
std::string describe(const NetworkState& state);
// How a test's failure message shows one.
void PrintTo(const NetworkState& state, std::ostream* out);

// One datagram to address:port from a UDP socket of the namespace and its echo within
// `waitMs`, tried three times; the echo's text, empty when none came.
std::string udpRoundTrip(const netns::NetworkNamespace& ns, const std::string& address, std::uint16_t port,
                         const std::string& text, int waitMs = 3000);
// An A query through the resolver at address:port from a UDP socket of the namespace (three
// tries of `waitMs`): the addresses answered (empty for none).
std::vector<std::string> resolveThrough(const netns::NetworkNamespace& ns, const std::string& resolver,
                                        std::uint16_t port, const std::string& name, int waitMs = 3000);

// A program run to its end with `input` on its standard input, which stays open until the
// program's output (standard output and error) holds `answered`, the program ends, or
// `limit` passes: as a user's client keeps its side of a connection open until the answer
// came. Then its input ends; a program still running at `limit` is killed.
netns::CommandResult runUntilAnswered(const std::vector<std::string>& argv, const std::string& input,
                                      const std::string& answered, std::chrono::milliseconds limit);

}  // namespace korvel::testing::live
