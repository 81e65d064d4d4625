#pragma once

// The reconnect hold: while the app switches a running tunnel, filtering rules in a dynamic
// session block every new connection around the VPN (the runner, its engines, the VPN nodes,
// loopback, the local network, DHCP and, on request, the system resolver stay open) until the
// app releases the hold, its deadline passes or the window closes. The main window owns the
// channel object and the state, side by side.
//
//   ReconnectHoldState hold;                                             // nothing armed
//   RegisterReconnectHoldChannel(channelSlot, messenger, hold, ports);  // window creation
//   ShutdownReconnectHold(hold);                                         // its destruction
//   CloseReconnectHold(hold);                                            // its destructor
//
// An arm holds for "timeoutMs" (75 s when absent or not above 0, else clamped to 5..120 s),
// never beyond 150 s after the first arm of its series. A re-arm commits a whole new filter
// set in a new session before the old session closes, so there is no moment without a hold.
// Because the session is dynamic, its filters never outlive the process.
//
// Lines for the debugger output: "KorvelVPN reconnect hold: armed", "KorvelVPN reconnect
// hold: released: <reason>", "KorvelVPN reconnect hold refused: <what> (<code>)".

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/win/debug/debug_output_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/timers/timer_queue_port.h"
#include "platform/win/wfp/wfp_port.h"

namespace korvel::runner {

inline constexpr const char* kReconnectHoldChannelName = "app.korvelvpn/reconnect_hold";

inline constexpr std::chrono::milliseconds kDefaultHoldTime{75000};
inline constexpr std::chrono::milliseconds kShortestHoldTime{5000};
inline constexpr std::chrono::milliseconds kLongestHoldTime{120000};
inline constexpr std::chrono::milliseconds kHoldSeriesCeiling{150000};

// What the hold reaches the system through; every port outlives the state.
struct ReconnectHoldPorts {
  platform::win::WfpPort* wfp = nullptr;
  platform::win::TimerQueuePort* timers = nullptr;
  // The runner's own executable path.
  platform::win::IdentityPort* identity = nullptr;
  platform::win::DebugOutputPort* debugOutput = nullptr;
  // The system tick count; nullptr: the machine's monotonic clock.
  const time::Clock* ticks = nullptr;
  // Where the system resolver's svchost.exe lies; empty: no resolver permit.
  std::string systemFolder;
};

struct ReconnectHoldState {
  ReconnectHoldPorts ports;  // set when the channel is registered

  std::mutex lock;  // guards every field below
  platform::win::WfpEngine engine;  // the session of the filters in force; none when disarmed
  platform::win::TimerId timer;     // the one-shot deadline of the current hold
  std::unique_ptr<platform::win::TimerQueue> timerQueue;  // made on the first successful arm
  bool armed = false;
  bool seriesStarted = false;
  std::uint64_t seriesStart = 0;  // tick-count milliseconds of the series' first arm
  std::uint64_t deadline = 0;     // tick-count milliseconds; 0 when not armed
  bool tokenKnown = false;
  std::uint64_t token = 0;
};

void HandleReconnectHoldCall(ReconnectHoldState& state, const toolkit::channels::MethodCall& call,
                             toolkit::channels::MethodResult result);

// Creates "app.korvelvpn/reconnect_hold" with the standard method codec, stores it in the
// slot (freeing an earlier one), gives the state its ports and installs its handler.
void RegisterReconnectHoldChannel(std::unique_ptr<toolkit::channels::MethodChannel>& slot,
                                  toolkit::channels::BinaryMessenger& messenger, ReconnectHoldState& state,
                                  ReconnectHoldPorts ports);

// 0 when the hold is in force, else the failure's code; `what` then names the failed step.
std::uint32_t ArmReconnectHold(ReconnectHoldState& state, const std::vector<toolkit::io::net::IpAddress>& nodes,
                               std::int64_t timeoutMs, std::uint64_t token, bool allowDns, std::string& what);

// Ends the hold unless a token is given, one is known and they differ (a stale release of
// an older hold leaves the newer one in force).
void ReleaseReconnectHold(ReconnectHoldState& state, const std::string& reason, bool hasToken, std::uint64_t token);

// The deadline timer's callback, on a thread of the timer queue: ends the hold when it is
// still armed and its deadline has come; a replaced timer or an early call does nothing.
void OnReconnectHoldDeadline(ReconnectHoldState& state);

// Releases any hold with the reason "shutdown".
void ShutdownReconnectHold(ReconnectHoldState& state);
// Under the lock releases any hold ("shutdown") and takes the timer queue out; then deletes
// the queue, waiting for its running callbacks.
void CloseReconnectHold(ReconnectHoldState& state);

}  // namespace korvel::runner
