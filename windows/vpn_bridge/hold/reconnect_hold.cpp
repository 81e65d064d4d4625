#include "windows/vpn_bridge/hold/reconnect_hold.h"

#include <algorithm>

#include "lib/time/system_clock.h"
#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/channel_arguments.h"
#include "windows/vpn_bridge/hold/hold_filters.h"
#include "windows/vpn_bridge/hold/hold_nodes.h"

namespace korvel::runner {

namespace pw = platform::win;
namespace channels = toolkit::channels;

namespace {

void HoldDebugLog(const ReconnectHoldState& state, const std::string& text) {
  if (state.ports.debugOutput != nullptr) state.ports.debugOutput->write("KorvelVPN reconnect hold: " + text + "\n");
}

std::uint64_t TickCount(const ReconnectHoldState& state) {
  const time::Clock& clock = state.ports.ticks != nullptr ? *state.ports.ticks : time::SystemClock::instance();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count());
}

// With the lock held: the release proper. The timer is handed out, to be deleted after the
// lock is let go; closing the engine takes every filter of its dynamic session along.
void ReleaseHoldLocked(ReconnectHoldState& state, const std::string& reason, pw::TimerId& timer) {
  timer = state.timer;
  state.timer = {};
  state.armed = false;
  state.seriesStarted = false;
  state.tokenKnown = false;
  state.deadline = 0;
  if (state.engine) {
    if (state.ports.wfp != nullptr) state.ports.wfp->closeEngine(state.engine);
    state.engine = {};
    HoldDebugLog(state, "released: " + reason);
  }
}

// Without the lock and without waiting: a callback running now finds the newer state.
void DeleteTimer(const ReconnectHoldState& state, pw::TimerQueue* queue, pw::TimerId timer) {
  if (timer.value == 0 || queue == nullptr || state.ports.timers == nullptr) return;
  state.ports.timers->deleteTimer(*queue, timer);
}

std::vector<std::string> NodeTexts(const channels::MethodCall& call) {
  std::vector<std::string> texts;
  if (call.argumentMap() == nullptr) return texts;
  const auto* nodes = call.argument("nodes");
  const auto* list = nodes != nullptr ? nodes->getIf<channels::EncodableList>() : nullptr;
  if (list == nullptr) return texts;
  for (const auto& entry : *list) {
    if (const auto* text = entry.getIf<std::string>()) texts.push_back(*text);
  }
  return texts;
}

// Opens a dynamic session and commits the whole filter set in it; on failure nothing of
// it stays and `engine` is none.
std::uint32_t BuildHoldSession(const ReconnectHoldState& state, const std::vector<toolkit::io::net::IpAddress>& nodes,
                               bool allowDns, pw::WfpEngine& engine, std::string& what) {
  auto* wfp = state.ports.wfp;
  if (wfp == nullptr) {
    what = "engine open";
    return pw::code(pw::Win32Error::invalidHandle);
  }
  if (const auto status = wfp->openEngine(pw::WfpSessionOptions{.dynamic = true}, engine); status != 0) {
    what = "engine open";
    engine = {};
    return status;
  }
  const auto fail = [&](const char* name, std::uint32_t status) {
    if (name != nullptr) what = name;
    wfp->closeEngine(engine);
    engine = {};
    return status;
  };
  if (const auto status = wfp->beginTransaction(engine); status != 0) return fail("transaction", status);
  HoldPlaces places;
  if (state.ports.identity != nullptr) places.ownPath = state.ports.identity->executablePath().value_or("");
  places.systemFolder = state.ports.systemFolder;
  if (const auto status = AddHoldFilters(*wfp, engine, places, nodes, allowDns, what); status != 0) {
    wfp->abortTransaction(engine);
    return fail(nullptr, status);
  }
  if (const auto status = wfp->commitTransaction(engine); status != 0) return fail("commit", status);
  return 0;
}

}  // namespace

std::uint32_t ArmReconnectHold(ReconnectHoldState& state, const std::vector<toolkit::io::net::IpAddress>& nodes,
                               std::int64_t timeoutMs, std::uint64_t token, bool allowDns, std::string& what) {
  pw::WfpEngine fresh;
  if (const auto status = BuildHoldSession(state, nodes, allowDns, fresh, what); status != 0) {
    ReleaseReconnectHold(state, "arm failed", true, token);
    return status;
  }

  std::uint32_t result = 0;
  pw::WfpEngine old;
  pw::TimerId oldTimer;
  pw::TimerId releasedTimer;
  pw::TimerQueue* queue = nullptr;
  bool inForce = false;
  {
    std::lock_guard lock(state.lock);
    const std::uint64_t now = TickCount(state);
    state.token = token;
    state.tokenKnown = true;
    if (!state.seriesStarted) {
      state.seriesStart = now;
      state.seriesStarted = true;
    }
    const std::int64_t hold = timeoutMs <= 0 ? kDefaultHoldTime.count()
                                             : std::clamp<std::int64_t>(timeoutMs, kShortestHoldTime.count(),
                                                                        kLongestHoldTime.count());
    state.deadline = std::min(state.seriesStart + static_cast<std::uint64_t>(kHoldSeriesCeiling.count()),
                              now + static_cast<std::uint64_t>(hold));
    state.armed = true;
    old = state.engine;
    state.engine = fresh;
    oldTimer = state.timer;
    state.timer = {};
    if (!state.timerQueue && state.ports.timers != nullptr) state.timerQueue = state.ports.timers->createQueue().queue;
    queue = state.timerQueue.get();

    if (now >= state.deadline) {
      ReleaseHoldLocked(state, "ceiling reached", releasedTimer);
      what = "ceiling";
      result = pw::code(pw::Win32Error::timeout);
    } else {
      pw::TimerResult made;
      if (queue != nullptr) {
        made = state.ports.timers->createTimer(*queue, std::chrono::milliseconds(state.deadline - now),
                                               [&state] { OnReconnectHoldDeadline(state); });
      }
      if (made.timer.value == 0) {
        result = made.error != 0 ? made.error : pw::code(pw::Win32Error::genFailure);
        ReleaseHoldLocked(state, "no deadline timer", releasedTimer);
        what = "timer";
      } else {
        state.timer = made.timer;
      }
    }
    inForce = result == 0 && static_cast<bool>(state.engine);
  }
  // Only now, with the new filters in force, do the previous hold's go.
  if (old) state.ports.wfp->closeEngine(old);
  DeleteTimer(state, queue, oldTimer);
  DeleteTimer(state, queue, releasedTimer);
  if (inForce) HoldDebugLog(state, "armed");
  return result;
}

void ReleaseReconnectHold(ReconnectHoldState& state, const std::string& reason, bool hasToken, std::uint64_t token) {
  pw::TimerId timer;
  pw::TimerQueue* queue = nullptr;
  {
    std::lock_guard lock(state.lock);
    if (hasToken && state.tokenKnown && token != state.token) return;
    ReleaseHoldLocked(state, reason, timer);
    queue = state.timerQueue.get();
  }
  DeleteTimer(state, queue, timer);
}

void OnReconnectHoldDeadline(ReconnectHoldState& state) {
  pw::TimerId timer;
  pw::TimerQueue* queue = nullptr;
  {
    std::lock_guard lock(state.lock);
    if (!state.armed || TickCount(state) < state.deadline) return;
    ReleaseHoldLocked(state, "deadline", timer);
    // The queue waits for this callback before it can go, so the pointer stays good.
    queue = state.timerQueue.get();
  }
  DeleteTimer(state, queue, timer);
}

void HandleReconnectHoldCall(ReconnectHoldState& state, const channels::MethodCall& call,
                             channels::MethodResult result) {
  if (call.method == "arm") {
    const auto token = GetIntegerArg(call, "token");
    if (!token) {
      result.success(false);
      return;
    }
    const std::int64_t timeoutMs = GetIntegerArg(call, "timeoutMs").value_or(0);
    const auto nodes = ParseHoldNodes(NodeTexts(call));
    const bool allowDns = GetBoolArg(call, "allowDns");
    std::string what;
    const auto status = ArmReconnectHold(state, nodes, timeoutMs, static_cast<std::uint64_t>(*token), allowDns, what);
    if (status != 0 && state.ports.debugOutput != nullptr) {
      state.ports.debugOutput->write("KorvelVPN reconnect hold refused: " + what + " (" + std::to_string(status) +
                                     ")\n");
    }
    result.success(status == 0);
    return;
  }
  if (call.method == "release") {
    const auto token = GetIntegerArg(call, "token");
    ReleaseReconnectHold(state, "released by the app", token.has_value(),
                         static_cast<std::uint64_t>(token.value_or(0)));
    result.success(true);
    return;
  }
  result.notImplemented();
}

void RegisterReconnectHoldChannel(std::unique_ptr<channels::MethodChannel>& slot, channels::BinaryMessenger& messenger,
                                  ReconnectHoldState& state, ReconnectHoldPorts ports) {
  slot.reset();
  {
    std::lock_guard lock(state.lock);
    state.ports = std::move(ports);
  }
  slot = std::make_unique<channels::MethodChannel>(kReconnectHoldChannelName, messenger);
  slot->setMethodCallHandler([&state](channels::MethodCall call, channels::MethodResult result) {
    HandleReconnectHoldCall(state, call, std::move(result));
  });
}

void ShutdownReconnectHold(ReconnectHoldState& state) { ReleaseReconnectHold(state, "shutdown", false, 0); }

void CloseReconnectHold(ReconnectHoldState& state) {
  std::unique_ptr<pw::TimerQueue> queue;
  pw::TimerId timer;
  {
    std::lock_guard lock(state.lock);
    ReleaseHoldLocked(state, "shutdown", timer);
    queue = std::move(state.timerQueue);
  }
  // Outside the lock: a running deadline callback takes the lock itself.
  if (queue && state.ports.timers != nullptr) state.ports.timers->deleteQueue(*queue);
  queue.reset();
}

}  // namespace korvel::runner
