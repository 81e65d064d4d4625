/*
 * Builds the set of operations a speed test runner is given, with answers drawn from script
 * objects instead of a network. A test keeps shared pointers to the transport script, the lease
 * script and the list of recorded properties, hands them to scriptedOps, and reads back afterwards
 * what was asked, released, closed and recorded. Waits go through async::delay, so a scripted
 * duration decides when an answer arrives. A test that has grants judged by their expiry also
 * takes a clock reading with readServerClock and builds the reply with leaseReply from the same
 * time.
 */
#pragma once

// Stand-ins for the speed tests on virtual time: a transport whose probes and download
// answer as a test scripts them, lease calls that answer after a scripted delay, and the
// server clock reading that a grant's expiry is judged by.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/quality/speed/speed_test_runner.h"
#include "lib/time/http_date.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::speed_testing {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// A probe's scripted answer: the round-trip time, or none (the probe waits out its limit).
using ProbeAnswer = std::optional<std::int64_t>;

struct TransportScript {
  // Used up front to back, one entry per ping. Once it is empty, further pings act like an entry
  // of none and wait out their limit.
  std::deque<ProbeAnswer> probes;
  // What a download brings and how long it takes; none: it runs until closed.
  std::optional<SpeedDownload> download = SpeedDownload{.totalBytes = 5242880,
                                                        .measuredBytes = 5177344,
                                                        .measuredDuration = 2s,
                                                        .timeCapped = false};
  // Applies only when a result is scripted. The deadline asked for is recorded but does not
  // shorten this wait, so a capped download has to be scripted through the result itself.
  time::Duration downloadTakes = 2s;
  // What each download was asked for.
  std::vector<std::int64_t> askedBytes;
  std::vector<time::Duration> deadlines;
  std::vector<time::Duration> probeLimits;
  // Counts each call to close, repeated ones included, summed over the transports that share this
  // script.
  int closes = 0;
};

class ScriptedTransport : public TunnelSpeedTransport {
 public:
  explicit ScriptedTransport(std::shared_ptr<TransportScript> script) : _script(std::move(script)) {}

  async::Task<SpeedDownload> download(SpeedGrant grant, std::int64_t bytes, time::Duration deadline,
                                      std::function<bool()> alive) override {
    // The coroutine is static and takes its own shared pointers, so a suspended download does not
    // depend on the transport object staying alive.
    return scriptedDownload(_script, _closed, std::move(grant), bytes, deadline, std::move(alive));
  }
  async::Task<std::optional<std::int64_t>> ping(SpeedGrant grant, time::Duration limit) override {
    return scriptedPing(_script, _closed, std::move(grant), limit);
  }
  // Only sets a flag; nothing is woken. An endless download sees it at its next 100 ms tick, a
  // ping when its delay ends.
  void close() override {
    *_closed = true;
    ++_script->closes;
  }

 private:
  static async::Task<SpeedDownload> scriptedDownload(std::shared_ptr<TransportScript> script,
                                                     std::shared_ptr<bool> closed, SpeedGrant grant,
                                                     std::int64_t bytes, time::Duration deadline,
                                                     std::function<bool()> alive) {
    (void)grant;
    script->askedBytes.push_back(bytes);
    script->deadlines.push_back(deadline);
    if (!script->download) {
      while (!*closed) {
        async::Future<void> tick = async::delay(100ms);
        co_await tick;
        // Checked right after the tick and before the loop looks at the closed flag, so if both
        // changed during the same tick the caller gets SpeedAbort, not the closed-connection
        // error.
        if (alive && !alive()) throw SpeedAbort("vpn_down");
      }
      throw std::runtime_error("the download's connection was closed");
    }
    // This path consults neither the closed flag nor alive. The result is read after the wait, so
    // it must still be set by then.
    async::Future<void> wait = async::delay(script->downloadTakes);
    co_await wait;
    co_return *script->download;
  }

  static async::Task<std::optional<std::int64_t>> scriptedPing(std::shared_ptr<TransportScript> script,
                                                               std::shared_ptr<bool> closed, SpeedGrant grant,
                                                               time::Duration limit) {
    (void)grant;
    script->probeLimits.push_back(limit);
    ProbeAnswer answer;
    if (!script->probes.empty()) {
      answer = script->probes.front();
      script->probes.pop_front();
    }
    // An answer of 40 takes 40 ms; none with a limit of 1500 ms takes 1500 ms. An answer above the
    // limit still takes its full time and is returned.
    const time::Duration takes = answer ? std::chrono::milliseconds(*answer) : limit;
    async::Future<void> wait = async::delay(takes);
    co_await wait;
    // Closing during the wait discards even a scripted answer, which has already been removed from
    // the queue.
    if (*closed) co_return std::nullopt;
    co_return answer;
  }

  std::shared_ptr<TransportScript> _script;
  std::shared_ptr<bool> _closed = std::make_shared<bool>(false);
};

// The backend's lease calls, answering after a scripted delay.
struct LeaseScript {
  time::Duration delay = 200ms;
  // Thrown instead of answering.
  std::optional<std::string> failure;
  json::Json reply;
  std::vector<ReserveSpeedPointArgs> asked;
  std::vector<std::string> released;
  std::optional<std::string> cancelReason;
};

inline async::Task<json::Json> scriptedReserve(std::shared_ptr<LeaseScript> script, ReserveSpeedPointArgs args) {
  script->asked.push_back(args);
  async::Completer<void> done;
  const async::CancelToken token = args.cancel;
  // The delay and the cancellation both complete the same future, whichever comes first;
  // tryComplete lets the later one arrive without effect.
  async::delay(script->delay).onComplete([done](const async::Future<void>&) { done.tryComplete(); });
  token.onCancel([done] { done.tryComplete(); });
  async::Future<void> waited = done.future();
  co_await waited;
  // Cancellation is tested before the scripted failure, so a cancelled call reports "unavailable"
  // whatever failure holds.
  if (token.isCancelled()) {
    script->cancelReason = token.reason();
    throw SpeedRecoveryFailure("unavailable");
  }
  if (script->failure) throw SpeedRecoveryFailure(*script->failure);
  co_return script->reply;
}

// Finishes without using the script's delay or failure; only the id is kept.
inline async::Task<void> scriptedRelease(std::shared_ptr<LeaseScript> script, ReleaseSpeedPointArgs args) {
  script->released.push_back(args.id);
  co_return;
}

// A lease reply that SpeedGrant::parse accepts while the server clock reads `now`.
inline json::Json leaseReply(time::WallTime now) {
  // The expiry is in whole seconds, ten minutes ahead: 1700000000999 ms becomes 1700000000, then
  // 1700000600.
  return {{"recovery_supported", true},
          {"id", "0123456789abcdef0123456789abcdef"},
          {"token", std::string(64, 'a')},
          {"url", "https://127.0.0.1:19443"},
          {"certificate_pem", "-----BEGIN CERTIFICATE-----"},
          {"max_bytes", 67108864},
          {"expires", time::toUnixMillis(now) / 1000 + 600}};
}

// A trusted reading of the server clock on the current base, taken now.
inline void readServerClock(time::VirtualClock& clock) {
  // One base serves as current base, request base and URL prefix, so the reading counts for the
  // base in use.
  const std::string base = ApiEndpoint::current();
  MyAPI::_speedClock().observe({.age = std::nullopt,
                                .currentBase = base,
                                .date = time::formatHttpDate(clock.wallNow()),
                                .requestBase = base,
                                .elapsed = 10ms,
                                .status = 200,
                                .url = base + "/health"});
}

inline SpeedTestRunnerOps scriptedOps(std::shared_ptr<TransportScript> transport, std::shared_ptr<LeaseScript> lease,
                                      std::shared_ptr<std::vector<json::Json>> recorded) {
  SpeedTestRunnerOps ops;
  ops.deviceId = [] { return async::makeReadyFuture(std::string("00112233-4455-6677-8899-aabbccddeeff")); };
  // Each call makes a new transport with its own closed flag, so closing one leaves the next
  // usable while both draw on the same script.
  ops.transport = [transport] { return std::make_shared<ScriptedTransport>(transport); };
  ops.record = [recorded](const json::Json& props) { recorded->push_back(props); };
  ops.reserve = [lease](ReserveSpeedPointArgs args) { return scriptedReserve(lease, std::move(args)); };
  ops.release = [lease](ReleaseSpeedPointArgs args) { return scriptedRelease(lease, std::move(args)); };
  return ops;
}

}  // namespace korvel::app::speed_testing
