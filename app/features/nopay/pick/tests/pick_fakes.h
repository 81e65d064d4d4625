#pragma once

// Scripted stand-ins for what a pick talks to (probes, the API, the tunnel, the checks), all
// answering on the test's virtual time, and builders for start answers.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/identity/records/nopay_envelope.h"
#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app::testing {

using namespace std::chrono_literals;
using toolkit::async::Completer;
using toolkit::async::Future;

inline std::shared_ptr<const Candidate> single(std::string cid, std::string country = "DE", int port = 22) {
  Candidate c;
  c.cid = cid;
  c.label = "S-" + cid;
  c.host = "198.18.0.1";
  c.port = port;
  c.country = std::move(country);
  c.region = "r-" + cid;
  return std::make_shared<const Candidate>(std::move(c));
}

inline std::shared_ptr<const EntryCandidate> entry(std::string cid, std::string country,
                                                   std::vector<std::pair<int, std::string>> exits) {
  EntryCandidate e;
  e.cid = cid;
  e.label = "E-" + cid;
  e.host = "198.18.0.2";
  e.country = std::move(country);
  for (auto& [rank, exitCountry] : exits) {
    ExitOption x;
    x.xid = cid + "x" + std::to_string(rank);
    x.rank = rank;
    x.country = exitCountry;
    e.exits.push_back(std::move(x));
  }
  return std::make_shared<const EntryCandidate>(std::move(e));
}

inline NopayCheckRun checkRun(bool foreignOk) {
  NopayCheckRun run;
  run.results = {{NopayCheckCategory::foreign, {foreignOk, 50, foreignOk ? std::nullopt : std::optional<std::string>("timeout")}},
                 {NopayCheckCategory::video, {true, 60, std::nullopt}},
                 {NopayCheckCategory::social, {true, 70, std::nullopt}},
                 {NopayCheckCategory::messenger, {true, 80, std::nullopt}}};
  return run;
}

// Delivers `value` after `delay` of virtual time; a zero delay still answers from the loop.
template <class T>
Future<T> later(toolkit::async::Executor& executor, time::Duration delay, T value) {
  Completer<T> done(executor);
  executor.postAfter(delay, [done, value] { done.tryComplete(value); });
  return done.future();
}
template <class T>
Future<T> failLater(toolkit::async::Executor& executor, time::Duration delay, std::exception_ptr error) {
  Completer<T> done(executor);
  executor.postAfter(delay, [done, error] { done.tryCompleteError(error); });
  return done.future();
}

class FakeProbe final : public NopayPickProbe {
 public:
  struct Answer {
    bool ok = true;
    std::int64_t ms = 100;
    std::optional<std::string> errCode;
    int port = 22;
  };
  explicit FakeProbe(toolkit::async::Executor& executor) : _executor(executor) {}

  std::map<std::string, Answer> answers;  // unscripted targets: "timeout" after 4 s
  std::vector<NopayProbeSpec> specs;

  Future<std::vector<ProbeResult>> probeAll(std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                            SshBannerProbeRunner::OnResult onResult) override {
    specs.push_back(spec);
    struct All {
      explicit All(toolkit::async::Executor& e) : done(e) {}
      Completer<std::vector<ProbeResult>> done;
      std::vector<ProbeResult> results;
      std::size_t left = 0;
    };
    auto all = std::make_shared<All>(_executor);
    all->results.resize(targets.size());
    all->left = targets.size();
    if (targets.empty()) all->done.complete({});
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const auto it = answers.find(targets[i].cid);
      const Answer a = it != answers.end() ? it->second : Answer{false, 4000, "timeout", 22};
      ProbeResult r(targets[i].cid, a.ok, a.ms, 1, a.ok ? std::nullopt : a.errCode, a.ok ? a.port : 22);
      r.label = targets[i].label;
      _executor.postAfter(std::chrono::milliseconds(a.ms), [all, i, r, onResult] {
        if (onResult) onResult(r);
        all->results[i] = r;
        if (--all->left == 0) all->done.tryComplete(all->results);
      });
    }
    return all->done.future();
  }

 private:
  toolkit::async::Executor& _executor;
};

class FakeApi final : public NopayPickApi {
 public:
  struct Reply {
    std::optional<NopayError> error;
    time::Duration delay = 100ms;
    bool hang = false;
    std::int64_t leaseS = 90;
  };
  explicit FakeApi(toolkit::async::VirtualExecutor& executor) : _executor(executor) {}

  // By cid (single), "entry#rank" (pair); each call takes the next reply, the last repeats.
  std::map<std::string, std::deque<Reply>> connects;
  std::deque<std::optional<NopayError>> confirms;  // empty: accepted
  struct SwitchReply {
    std::optional<NopayError> error;
    bool reconnectRequired = true;
  };
  std::deque<SwitchReply> switches;

  std::vector<NopayConnectRequest> connectRequests;
  std::vector<std::optional<time::Duration>> connectTimeouts;
  std::vector<time::MonoTime> connectTimes;
  std::vector<NopayConfirmRequest> confirmRequests;
  std::vector<NopaySwitchRequest> switchRequests;

  static std::string keyOf(const NopayConnectRequest& r) {
    return r.mode == NopayMode::single ? r.cid.value_or("") : r.entryCid.value_or("") + "#" + std::to_string(r.exitRank.value_or(0));
  }
  std::vector<std::string> connectKeys() const {
    std::vector<std::string> out;
    for (const auto& r : connectRequests) out.push_back(keyOf(r) + (r.prepare ? "(prepared)" : ""));
    return out;
  }

  static NopayConnect answer(const std::string& id, NopayMode mode, std::int64_t leaseS) {
    NopayConnect c;
    c.requestId = id;
    c.mode = mode;
    c.leaseS = leaseS;
    c.envelope = std::make_shared<const NopayEnvelope>(
        NopayEnvelope::fromJson(json::Json{{"payload", "p-" + id}, {"signature", "s"}}));
    return c;
  }

  Future<NopayConnect> connect(NopayConnectRequest request, std::optional<time::Duration> timeout) override {
    connectRequests.push_back(request);
    connectTimeouts.push_back(timeout);
    connectTimes.push_back(_executor.now());
    const std::string key = keyOf(request);
    Reply reply;
    if (auto it = connects.find(key); it != connects.end() && !it->second.empty()) {
      reply = it->second.front();
      if (it->second.size() > 1) it->second.pop_front();
    }
    if (reply.hang) {
      _hanging.emplace_back(_executor);
      return _hanging.back().future();
    }
    if (reply.error) return failLater<NopayConnect>(_executor, reply.delay, std::make_exception_ptr(*reply.error));
    return later(_executor, reply.delay, answer("conn-" + key + "-" + std::to_string(request.n), request.mode, reply.leaseS));
  }

  Future<NopaySwitchResult> switchRoute(NopaySwitchRequest request, time::Duration) override {
    switchRequests.push_back(request);
    SwitchReply reply;
    if (!switches.empty()) {
      reply = switches.front();
      switches.pop_front();
    }
    if (reply.error) return failLater<NopaySwitchResult>(_executor, 100ms, std::make_exception_ptr(*reply.error));
    NopaySwitchResult result;
    result.connect = answer("switch-" + std::to_string(request.exitRank.value_or(0)), NopayMode::pair, 90);
    result.reconnectRequired = reply.reconnectRequired;
    return later(_executor, 100ms, result);
  }

  Future<NopayConfirm> confirm(NopayConfirmRequest request) override {
    confirmRequests.push_back(request);
    std::optional<NopayError> error;
    if (!confirms.empty()) {
      error = confirms.front();
      confirms.pop_front();
    }
    if (error) return failLater<NopayConfirm>(_executor, 100ms, std::make_exception_ptr(*error));
    return later(_executor, 100ms, NopayConfirm{});
  }

 private:
  toolkit::async::VirtualExecutor& _executor;
  // Kept, so that a request that never answers stays pending rather than broken.
  std::vector<Completer<NopayConnect>> _hanging;
};

class FakeTunnel final : public NopayTunnelStarter {
 public:
  explicit FakeTunnel(toolkit::async::Executor& executor) : _executor(executor) {}

  std::deque<NopayTunnelOutcome> outcomes;  // empty: up after 120 ms
  bool hang = false;
  int starts = 0;
  int stops = 0;
  bool up = false;
  std::vector<std::string> envelopes;

  Future<NopayTunnelOutcome> start(NopayEnvelope envelope, NopayMode, time::Duration) override {
    ++starts;
    envelopes.push_back(envelope.json().value("payload", ""));
    if (hang) {
      _hanging.emplace_back(_executor);
      return _hanging.back().future();
    }
    NopayTunnelOutcome o{.ok = true, .ms = 120};
    if (!outcomes.empty()) {
      o = outcomes.front();
      outcomes.pop_front();
    }
    up = o.ok;
    return later(_executor, std::chrono::milliseconds(o.ms), o);
  }
  Future<void> stop() override {
    ++stops;
    up = false;
    return toolkit::async::makeReadyFuture();
  }

 private:
  toolkit::async::Executor& _executor;
  std::vector<Completer<NopayTunnelOutcome>> _hanging;
};

class FakeChecks final : public NopayPickChecks {
 public:
  explicit FakeChecks(toolkit::async::Executor& executor) : _executor(executor) {}

  std::deque<NopayCheckRun> runs;  // empty: every category passes
  std::vector<NopayCheckRunKind> kinds;
  std::vector<std::chrono::milliseconds> timeouts;

  Future<NopayCheckRun> run(NopayCheckRunKind kind, std::chrono::milliseconds timeout) override {
    kinds.push_back(kind);
    timeouts.push_back(timeout);
    NopayCheckRun r = checkRun(true);
    if (!runs.empty()) {
      r = runs.front();
      runs.pop_front();
    }
    r.kind = kind;
    return later(_executor, 200ms, r);
  }

 private:
  toolkit::async::Executor& _executor;
};

}  // namespace korvel::app::testing
