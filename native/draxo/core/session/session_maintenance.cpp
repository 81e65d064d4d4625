#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

using std::chrono::milliseconds;

constexpr time::Duration maintenanceActive = milliseconds(50);
constexpr time::Duration maintenanceQuiet = milliseconds(250);
constexpr time::Duration maintenanceIdle = milliseconds(500);
// A flow's held-back credit is granted once this long has passed since its last grant.
constexpr time::Duration kFlowCreditAge = milliseconds(500);
constexpr std::uint64_t kMaxCounter = std::numeric_limits<std::uint64_t>::max();

bool isSet(time::MonoTime t) { return t != time::MonoTime{}; }

Frame counterFrame(Type type, std::uint64_t flowId, std::uint64_t value) {
  return Frame{type, 0, flowId, PayloadBuffer::copyOf(counterPayload(value))};
}

}  // namespace

// The current wall time in nanoseconds since 1970, never 0.
std::uint64_t Session::pingTokenNow() const {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(rt.clock().wallNow().time_since_epoch());
  const auto token = static_cast<std::uint64_t>(nanos.count());
  return token == 0 ? 1 : token;
}

void Session::startPingLocked(bool probe) {
  pingToken = pingTokenNow();
  pingQueuedAt = rt.now();
  if (probe) {
    pingAt = time::MonoTime{};
    ++probes;
  }
  controlLocked(counterFrame(Type::Ping, 0, pingToken));
}

bool Session::Probe() {
  std::lock_guard lock(mu);
  if (err) return false;
  if (pingToken == 0) startPingLocked(true);
  return true;
}

runtime::Error Session::handlePongLocked(crypto::ByteView payload) {
  if (pingToken == 0 || pingPending || counterFromPayload(payload) != pingToken)
    return protocolErrorWith("unexpected Pong");
  const time::MonoTime now = rt.now();
  const time::MonoTime sentAt = isSet(pingAt) ? pingAt : pingQueuedAt;
  if (isSet(sentAt)) {
    const time::Duration rtt = now - sentAt;
    rttLast = rtt;
    rttSmooth = rttSmooth == time::Duration::zero() ? rtt : (rtt + 7 * rttSmooth) / 8;
  }
  lastPongAt = now;
  ++pongs;
  pingToken = 0;
  pingAt = time::MonoTime{};
  pingQueuedAt = time::MonoTime{};
  pingWaitFrom = time::MonoTime{};
  return {};
}

// One tick's bookkeeping: held-back grants, idle UDP flows, the write stall, the ping's
// time-out and the idle ping. A later failure replaces an earlier one.
runtime::Error Session::maintainLocked(time::MonoTime now, std::vector<std::shared_ptr<Flow>>& idle,
                                      std::optional<std::uint64_t> carrierTaken) {
  runtime::Error failure;
  if (guard) {
    flushGuardedCreditLocked(true);
  } else if (released != 0) {
    if (consumed > kMaxCounter - sessionWindowLocked()) {
      failure = protocolErrorWith("connection credit overflow");
    } else {
      (void)grantSessionLocked();
    }
  }
  for (const auto& [id, flow] : flows) {
    if (flow->released == 0 || flow->terminal) continue;
    if (isSet(flow->creditAt) && now - flow->creditAt < kFlowCreditAge) continue;
    if (flow->consumed > kMaxCounter - flow->window) {
      failure = protocolErrorWith("flow credit overflow");
      break;
    }
    (void)grantFlowLocked(*flow, now);
  }
  shrinkIdleLocked(now);
  const time::Duration udpIdle = milliseconds(limits.UDPIdleMS);
  for (const auto& [id, flow] : flows) {
    if (flow->udp && !flow->opening && !flow->terminal && now - flow->lastActivity > udpIdle) idle.push_back(flow);
  }
  const time::Duration idlePing = milliseconds(limits.IdlePingMS);
  // A resumable carrier being dialled again holds writes back by design: the wait for
  // progress starts over once a carrier is attached.
  const bool redialling = resume && !resume->carrierAttached();
  if (redialling && isSet(writeProgressAt)) writeProgressAt = now;
  if (redialling && isSet(pingWaitFrom)) pingWaitFrom = now;
  // A write handed over whole moves as the carrier takes its bytes.
  if (carrierTaken && isSet(writeProgressAt) && *carrierTaken != writeTakenSeen) {
    writeTakenSeen = *carrierTaken;
    writeProgressAt = now;
  }
  if (isSet(writeStarted) && now - writeStarted > 3 * idlePing) {
    failure = codeErrorAbout(IdleTimeout, "a write to the carrier stalled for over " +
                                              std::to_string(3 * std::uint64_t{limits.IdlePingMS}) + " ms");
  } else if (isSet(writeProgressAt) && now - writeProgressAt > options.WriteStallCeiling) {
    // The client's own bound: a node that stops reading is not waited for as long as its
    // ping interval would allow.
    const auto ceiling = std::chrono::duration_cast<milliseconds>(options.WriteStallCeiling).count();
    failure = codeErrorAbout(IdleTimeout,
                             "a write to the carrier made no progress for over " + std::to_string(ceiling) + " ms");
  }
  const time::MonoTime pingSent = isSet(pingAt) ? pingAt : pingQueuedAt;
  if (pingToken != 0 && isSet(pingSent) && now - pingSent > 2 * idlePing) {
    const std::uint64_t waited = 2 * std::uint64_t{limits.IdlePingMS};
    failure = codeErrorAbout(IdleTimeout, "no answer to a ping for over " + std::to_string(waited) + " ms");
  } else if (pingToken != 0 && isSet(pingWaitFrom) &&
             now - std::max(pingWaitFrom, lastReceived) > options.PingAnswerCeiling) {
    // The client's own bound: a node that took the ping and has sent nothing since is
    // gone, whatever its ping interval would still allow. The write-stall bounds cannot
    // see this while the carrier keeps taking writes.
    const auto ceiling = std::chrono::duration_cast<milliseconds>(options.PingAnswerCeiling).count();
    failure = codeErrorAbout(IdleTimeout, "nothing received for over " + std::to_string(ceiling) +
                                              " ms while a ping waited for its answer");
  }
  if (pingToken == 0 && now - lastReceived > idlePing) startPingLocked(false);
  return failure;
}

time::Duration Session::nextIntervalLocked() const {
  if (flows.empty()) return maintenanceIdle;
  if (released != 0 || (guard && recvLimit < consumed + limits.ConnectionWindow)) return maintenanceActive;
  for (const auto& [id, flow] : flows) {
    if (!flow->terminal && flow->released != 0) return maintenanceActive;
  }
  return maintenanceQuiet;
}

asio::awaitable<void> Session::maintenance(std::shared_ptr<Session> s) {
  runtime::Timer timer(s->rt);
  timer.reset(maintenanceActive);
  for (;;) {
    runtime::Select select;
    auto& ended = select.done(s->ctx);
    select.timer(timer);
    co_await select.wait();
    if (ended.fired()) break;

    std::vector<std::shared_ptr<Flow>> idle;
    runtime::Error failure;
    std::optional<std::uint64_t> taken;
    if (const auto* progress = s->carrier->as<WriteProgress>()) taken = progress->bytesTaken();
    {
      std::lock_guard lock(s->mu);
      failure = s->maintainLocked(s->rt.now(), idle, taken);
    }
    if (failure) {
      s->fail(failure);
      break;
    }
    for (const auto& flow : idle) flow->abort(IdleTimeout);
    time::Duration next;
    {
      std::lock_guard lock(s->mu);
      next = s->nextIntervalLocked();
    }
    timer.reset(next);
  }
  timer.stop();
  s->fail(runtime::closedError());
}

}  // namespace korvel::core::draxo
