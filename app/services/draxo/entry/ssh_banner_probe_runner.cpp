#include "app/services/draxo/entry/ssh_banner_probe_runner.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "app/services/draxo/ports/draxo_port_probe.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/io/net/host_resolver.h"

namespace korvel::app {

namespace {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;
using std::chrono::milliseconds;

bool validPort(int port) { return port >= 1 && port <= 65535; }

// The first fallback port that answers, or none once all have failed.
Future<std::optional<int>> firstAnsweringPort(Executor& executor, const std::string& host,
                                              const std::vector<int>& ports, time::Duration bound) {
  Completer<std::optional<int>> first(executor);
  if (ports.empty()) {
    first.complete(std::nullopt);
    return first.future();
  }
  auto pending = std::make_shared<std::size_t>(ports.size());
  for (int port : ports) {
    Future<bool> probe = probeSshBannerOnce(executor, host, static_cast<std::uint16_t>(port), bound);
    probe.onComplete([first, pending, port](const Future<bool>& done) {
      if (!done.hasError() && done.value()) first.tryComplete(std::optional<int>(port));
      if (--*pending == 0) first.tryComplete(std::nullopt);
    });
  }
  return first.future();
}

Task<ProbeResult> probeOne(ProbeTarget target, NopayProbeSpec spec, std::vector<int> fallbackPorts) {
  Executor& executor = *Executor::current();
  ProbeResult result;
  result.label = target.label;
  const time::MonoTime start = executor.now();
  const auto elapsedMs = [&executor, start] {
    return std::chrono::duration_cast<milliseconds>(executor.now() - start).count();
  };
  if (!toolkit::io::net::HostResolver::numeric(target.host)) {
    result.error = "dns";
    co_return result;
  }
  const milliseconds bound(std::clamp(spec.timeout_ms, 1, SshBannerProbeRunner::kMaxTimeoutMs));
  const int tries = std::max(spec.tries, 1);
  const int port = validPort(target.port) ? target.port : spec.port;
  for (int i = 0; i < tries; ++i) {
    ++result.tries;
    const time::MonoTime tryStart = executor.now();
    Future<bool> attempt = probeSshBannerOnce(executor, target.host, static_cast<std::uint16_t>(port), bound);
    const bool answered = co_await attempt;
    if (answered) {
      result.ok = true;
      result.ms = elapsedMs();
      result.port = port;
      result.error.clear();
      co_return result;
    }
    result.error = executor.now() - tryStart >= bound ? "timeout" : "refused";
  }
  std::vector<int> others;
  for (int p : fallbackPorts) {
    if (validPort(p) && p != port && std::find(others.begin(), others.end(), p) == others.end()) others.push_back(p);
  }
  const milliseconds fallbackBound(std::min<int>(static_cast<int>(bound.count()), SshBannerProbeRunner::kMaxFallbackTimeoutMs));
  Future<std::optional<int>> fallback = firstAnsweringPort(executor, target.host, others, fallbackBound);
  const std::optional<int> answered = co_await fallback;
  if (answered) {
    result.ok = true;
    result.ms = elapsedMs();
    result.port = *answered;
    result.error.clear();
  }
  co_return result;
}

Task<std::vector<ProbeResult>> probeAllTask(std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                            std::vector<int> fallbackPorts) {
  // Every target starts before the first is awaited, so they run at the same time.
  std::vector<Task<ProbeResult>> running;
  running.reserve(targets.size());
  for (ProbeTarget& target : targets) running.push_back(probeOne(std::move(target), spec, fallbackPorts));
  std::vector<ProbeResult> results;
  results.reserve(running.size());
  for (Task<ProbeResult>& task : running) results.push_back(co_await task);
  co_return results;
}

}  // namespace

const std::vector<int>& SshBannerProbeRunner::kDefaultFallbackPorts() {
  static const std::vector<int> ports = {2083, 2087, 2096, 8880, 24443, 44443};
  return ports;
}

Future<std::vector<ProbeResult>> SshBannerProbeRunner::probeAll(std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                                                std::vector<int> fallbackPorts) {
  return probeAllTask(std::move(targets), spec, std::move(fallbackPorts)).future();
}

}  // namespace korvel::app
