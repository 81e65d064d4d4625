#pragma once

// The reconnect hold: while the app switches a running tunnel, a set of filtering rules
// blocks traffic around the VPN until the app releases it, its deadline passes or the window
// closes. The main window owns the channel object and the state, side by side.
//
//   ReconnectHoldState hold;                                      // empty: nothing armed
//   RegisterReconnectHoldChannel(channelSlot, messenger, hold);   // in the window's creation
//   ShutdownReconnectHold(hold);                                  // in its destruction
//   CloseReconnectHold(hold);                                     // in its destructor
//
// The filtering session and the deadline timer queue come with the network policy; until
// then "arm" and the other methods answer not implemented, nothing is ever armed, and the
// releases below find nothing to do.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/toolkit/channels/method_channel.h"

namespace korvel::runner {

inline constexpr const char* kReconnectHoldChannelName = "app.korvelvpn/reconnect_hold";

// The deadline timers of the hold; deleting it waits for running callbacks to finish.
class HoldTimerQueue {
 public:
  virtual ~HoldTimerQueue() = default;
};

struct ReconnectHoldState {
  std::mutex lock;  // guards every field below
  bool armed = false;
  bool seriesStarted = false;
  std::uint64_t seriesStart = 0;
  std::uint64_t deadline = 0;
  bool tokenKnown = false;
  std::uint64_t token = 0;
  std::unique_ptr<HoldTimerQueue> timerQueue;  // made on the first successful arm
  // Told of every release with its reason (the log line's place; tests listen here).
  std::function<void(const std::string& reason)> onRelease;
};

void HandleReconnectHoldCall(ReconnectHoldState& state, const toolkit::channels::MethodCall& call,
                             toolkit::channels::MethodResult result);

// Creates "app.korvelvpn/reconnect_hold" with the standard method codec, stores it in the
// slot (freeing an earlier one) and installs its handler over `state`.
void RegisterReconnectHoldChannel(std::unique_ptr<toolkit::channels::MethodChannel>& slot,
                                  toolkit::channels::BinaryMessenger& messenger, ReconnectHoldState& state);

// Releases an armed hold with the reason "shutdown"; nothing when none is armed.
void ShutdownReconnectHold(ReconnectHoldState& state);
// Under the lock releases an armed hold ("shutdown") and takes the timer queue out; then
// deletes the queue, waiting for its running callbacks.
void CloseReconnectHold(ReconnectHoldState& state);

}  // namespace korvel::runner
