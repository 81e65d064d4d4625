#pragma once

// The connect stages of one tunnel start: when each step was first reached, in whole
// milliseconds since the start (truncated), -1 while not reached. Written from the start's
// thread, the dial tasks, the forwarders and the DNS path; read by the pollers through a
// copy. Every operation takes the object's lock and never waits for anything else.
//
//   auto stages = newConnectStages(clock, slots);
//   stages->once(Stage::Profile);
//   dial = wrapDial(stages, dial, slot);      // stage_dial.h
//   stages->snapshot().marshalJSON();
//
// Whoever holds the stages may hold none (a tunnel started without them): the callers test
// the pointer, and the dial wrappers hand back the dial unchanged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::core::stages {

// The stages set once by their owner.
enum class Stage {
  Profile,    // "profile_ms": the profile envelope was verified
  Connected,  // "connected_ms": carriers up and router installed, before the tunnel is made
  FirstDNS,   // "first_dns_ms": the first DNS answer through the tunnel
  V2Ready,    // "v2_ready_ms": protocol 2 won the race
  V1Raced,    // "v1_raced_ms": protocol 1 was started against protocol 2
};

// The protocol texts of "protocol".
inline constexpr std::string_view kProtocolDraxo1 = "DRAXO/1";
inline constexpr std::string_view kProtocolDraxo2 = "DRAXO/2";
inline constexpr std::string_view kProtocolHybrid = "DRAXO/1+2";

// At most this many protocol-2 TCP connections are recorded.
inline constexpr std::size_t kMaxV2TCPStages = 16;

struct CarrierStage {
  std::int64_t tcpMs = -1;    // "tcp_ms": the slot's first completed TCP connection
  std::int64_t readyMs = -1;  // "ready_ms": the slot's sessions were ready
  friend bool operator==(const CarrierStage&, const CarrierStage&) = default;
};

// A copy of the stages.
struct ConnectStagesSnapshot {
  std::int64_t profileMs = -1;
  std::int64_t connectedMs = -1;
  std::int64_t firstDNSMs = -1;
  std::int64_t firstFlowMs = -1;
  std::int64_t firstFlowOpenMs = -1;  // how long the first flow took to open
  std::vector<CarrierStage> carriers;
  std::vector<std::int64_t> v2TCPMs;
  std::int64_t v2ReadyMs = -1;
  std::int64_t v1RacedMs = -1;
  std::string protocol;

  // Keys "profile_ms", "connected_ms", "first_dns_ms", "first_flow_ms", "first_flow_open_ms",
  // "carriers" (list of {"tcp_ms","ready_ms"}), "v2_tcp_ms" (left out when empty),
  // "v2_ready_ms", "v1_raced_ms", "protocol" (left out when empty), in this order.
  json::Json toJson() const;
  std::string marshalJSON() const;

  friend bool operator==(const ConnectStagesSnapshot&, const ConnectStagesSnapshot&) = default;
};

class ConnectStages {
 public:
  // Starts now on `clock`, which outlives the stages, with `slots` carrier slots.
  ConnectStages(const time::Clock& clock, std::size_t slots);

  // Grows the slot list to n entries (new ones unset); never shrinks it.
  void setSlots(std::size_t n);
  // Whole milliseconds since the start.
  std::int64_t since() const;
  // Sets the stage to since() unless it is set.
  void once(Stage stage);
  // The first flow: sets "first_flow_ms" and its open duration, once.
  void flowOpened(time::Duration openDuration);
  // A slot's first completed TCP connection; slots outside the list are ignored.
  void carrierConnected(std::size_t slot);
  // A slot's sessions are ready; slots outside the list are ignored.
  void carrierReady(std::size_t slot);
  // A protocol-2 TCP connection completed; recorded while fewer than 16 are.
  void v2Connected();
  // The first winner's protocol; later ones change nothing.
  void won(std::string_view protocol);

  ConnectStagesSnapshot snapshot() const;

 private:
  std::int64_t sinceLocked() const;

  const time::Clock& _clock;
  const time::MonoTime _start;
  mutable std::mutex _lock;
  ConnectStagesSnapshot _stages;
};

std::shared_ptr<ConnectStages> newConnectStages(const time::Clock& clock, std::size_t slots);

}  // namespace korvel::core::stages
