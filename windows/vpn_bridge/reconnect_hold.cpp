/*
 * Connects a method channel to the shared hold state and ends a hold on shutdown. Both shutdown
 * functions go through one helper that expects the state's lock to be held. The channel's handler
 * keeps a reference to the state, so the state must outlive the channel in the slot.
 */
#include "windows/vpn_bridge/reconnect_hold.h"

namespace korvel::runner {

namespace {

// With the lock held. Answers whether a hold was in force.
bool ReleaseHoldLocked(ReconnectHoldState& state, const std::string& reason) {
  const bool wasArmed = state.armed;
  state.armed = false;
  state.seriesStarted = false;
  state.tokenKnown = false;
  state.deadline = 0;
  // Runs with the non-recursive lock held, so the callback must not call anything that takes it
  // again. A second release finds `armed` false and reports nothing.
  if (wasArmed && state.onRelease) state.onRelease(reason);
  return wasArmed;
}

}  // namespace

void HandleReconnectHoldCall(ReconnectHoldState&, const toolkit::channels::MethodCall&,
                             toolkit::channels::MethodResult result) {
  result.notImplemented();
}

void RegisterReconnectHoldChannel(std::unique_ptr<toolkit::channels::MethodChannel>& slot,
                                  toolkit::channels::BinaryMessenger& messenger, ReconnectHoldState& state) {
  // Without this the old channel would be destroyed only after its successor of the same name was
  // built.
  slot.reset();
  slot = std::make_unique<toolkit::channels::MethodChannel>(kReconnectHoldChannelName, messenger);
  slot->setMethodCallHandler([&state](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
    HandleReconnectHoldCall(state, call, std::move(result));
  });
}

void ShutdownReconnectHold(ReconnectHoldState& state) {
  std::lock_guard lock(state.lock);
  ReleaseHoldLocked(state, "shutdown");
}

void CloseReconnectHold(ReconnectHoldState& state) {
  std::unique_ptr<HoldTimerQueue> queue;
  {
    std::lock_guard lock(state.lock);
    ReleaseHoldLocked(state, "shutdown");
    queue = std::move(state.timerQueue);
  }
  // Deleted outside the lock: a running deadline callback takes the lock itself.
  queue.reset();
}

}  // namespace korvel::runner
