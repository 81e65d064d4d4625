#include "app/services/draxo/entry/ssh_banner_probe_runner.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tcp_stream.h"

namespace korvel::app {

namespace {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;
namespace net = toolkit::io::net;
using std::chrono::milliseconds;

using Code = std::optional<std::string>;  // none: the banner was seen

constexpr std::size_t kBannerBytesRead = 8;
constexpr std::string_view kSshBanner = "SSH-";

// What the probes of one runner share; held by every probe in flight, so that a runner may
// go while its probes still run.
struct Context {
  const time::Clock* clock;
  SshBannerProbeRunner::Settings settings;
  time::MonoTime now() const { return clock->now(); }
  std::int64_t msSince(time::MonoTime start) const {
    return std::chrono::duration_cast<milliseconds>(now() - start).count();
  }
};
using ContextPtr = std::shared_ptr<const Context>;

// The banner wait of one open connection: whichever of the first data, the end of the
// connection or the time-out comes first decides, and the connection is closed then.
struct BannerWait : std::enable_shared_from_this<BannerWait> {
  explicit BannerWait(Executor& executor) : executor(executor), result(executor) {}

  void finish(Code code) {
    if (result.isCompleted()) return;
    if (timer != 0) executor.cancel(timer);
    timer = 0;
    if (stream) {
      stream->close();
      stream.reset();
    }
    result.complete(std::move(code));
  }

  void start(std::shared_ptr<net::TcpStream> s, time::Duration bound) {
    stream = std::move(s);
    std::shared_ptr<BannerWait> self = shared_from_this();
    timer = executor.postAfter(bound, [self] {
      self->timer = 0;
      self->finish(std::string("tcp_no_banner"));
    });
    std::weak_ptr<BannerWait> weak = self;
    stream->listen(
        [weak](std::span<const std::uint8_t> bytes) {
          auto wait = weak.lock();
          if (!wait) return;
          const std::size_t n = std::min(bytes.size(), kBannerBytesRead);
          // Latin-1: one byte is one character, and "SSH-" is plain ASCII.
          const std::string_view first(reinterpret_cast<const char*>(bytes.data()), n);
          wait->finish(first.starts_with(kSshBanner) ? Code() : Code("tcp_no_banner"));
        },
        [weak](std::error_code) {
          if (auto wait = weak.lock()) wait->finish(std::string("tcp_no_banner"));
        });
  }

  Executor& executor;
  Completer<Code> result;
  std::shared_ptr<net::TcpStream> stream;
  Executor::TimerId timer = 0;
};

std::string codeOfConnectFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const net::SocketException& e) {
    return SshBannerProbeRunner::socketCode(e.message(), e.code() ? e.code().message() : std::string());
  } catch (...) {
    // A time-out and anything unforeseen count alike.
    return "timeout";
  }
}

// The address to connect to: numeric hosts at once, names through the lookup.
Task<std::optional<net::IpAddress>> addressOf(ContextPtr context, std::string host, time::Duration bound) {
  if (std::optional<net::IpAddress> numeric = net::HostResolver::numeric(host)) co_return numeric;
  if (!context->settings.lookUp || host.empty()) co_return std::nullopt;
  Future<std::vector<net::IpAddress>> looking =
      toolkit::async::timeout(context->settings.lookUp(host), bound);
  std::vector<net::IpAddress> found;
  try {
    found = co_await looking;
  } catch (const toolkit::async::TimeoutException&) {
    throw;
  } catch (...) {
    co_return std::nullopt;
  }
  if (found.empty()) co_return std::nullopt;
  co_return found.front();
}

// One attempt (`_once`): none when the banner was seen, else the error code.
Task<Code> once(ContextPtr context, std::string host, int port, time::Duration timeout) {
  Executor& executor = *Executor::current();
  const time::MonoTime start = context->now();
  std::optional<net::IpAddress> address;
  try {
    address = co_await addressOf(context, std::string(text::trim(host)), timeout);
  } catch (...) {
    co_return std::string("timeout");
  }
  if (!address) co_return std::string("dns");
  if (port < 1 || port > 65535) co_return std::string("refused");

  const time::Duration left = timeout - (context->now() - start);
  Future<std::shared_ptr<net::TcpStream>> connecting =
      net::TcpStream::connect(executor, {*address, static_cast<std::uint16_t>(port)}, std::max<time::Duration>(left, milliseconds(1)));
  std::shared_ptr<net::TcpStream> stream;
  try {
    stream = co_await connecting;
  } catch (...) {
    co_return codeOfConnectFailure(std::current_exception());
  }
  const time::Duration rest =
      std::max<time::Duration>(timeout - (context->now() - start), milliseconds(SshBannerProbeRunner::kMinBannerWaitMs));
  auto wait = std::make_shared<BannerWait>(executor);
  Future<Code> answer = wait->result.future();
  wait->start(std::move(stream), rest);
  co_return co_await answer;
}

// The fallback race (`_raceFallbackPorts`): the first other port that shows a banner, or
// none once every attempt has failed. Attempts still running after a win end by their own
// time-outs; their answers are ignored.
Future<std::optional<int>> raceFallbackPorts(ContextPtr context, const ProbeTarget& target, time::Duration timeout) {
  std::vector<int> ports;
  for (int p : context->settings.fallbackPorts) {
    if (p >= 1 && p <= 65535 && p != target.port && std::find(ports.begin(), ports.end(), p) == ports.end()) {
      ports.push_back(p);
    }
  }
  Completer<std::optional<int>> first(*Executor::current());
  if (ports.empty()) {
    first.complete(std::nullopt);
    return first.future();
  }
  auto pending = std::make_shared<std::size_t>(ports.size());
  for (int port : ports) {
    Future<Code> attempt = once(context, target.host, port, timeout).future();
    attempt.onComplete([first, pending, port](const Future<Code>& done) {
      if (!done.hasError() && !done.value()) first.tryComplete(std::optional<int>(port));
      if (--*pending == 0) first.tryComplete(std::nullopt);
    });
  }
  return first.future();
}

Task<ProbeResult> probeOneTask(ContextPtr context, ProbeTarget target, NopayProbeSpec spec) {
  const time::MonoTime start = context->now();
  const milliseconds attemptTimeout(std::clamp(spec.timeout_ms, 1, SshBannerProbeRunner::kMaxTimeoutMs));
  const milliseconds fallbackTimeout(std::min<std::int64_t>(attemptTimeout.count(), SshBannerProbeRunner::kMaxFallbackTimeoutMs));
  const int tries = std::max(spec.tries, 1);

  ProbeResult result;
  result.cid = target.cid;
  result.label = target.label;
  bool raced = false;
  Code last;
  for (int i = 1; i <= tries; ++i) {
    result.tries = i;
    const time::MonoTime tryStart = context->now();
    Future<Code> attempt = once(context, target.host, target.port, attemptTimeout).future();
    last = co_await attempt;
    if (!last) {
      result.ok = true;
      result.ms = context->msSince(tryStart);
      result.port = target.port;
      co_return result;
    }
    if (!raced && *last != "no_route" && *last != "dns") {
      raced = true;
      Future<std::optional<int>> race = raceFallbackPorts(context, target, fallbackTimeout);
      const std::optional<int> port = co_await race;
      if (port) {
        result.ok = true;
        result.ms = context->msSince(tryStart);
        result.port = *port;
        co_return result;
      }
    }
    if (*last != "timeout") break;
  }
  result.ok = false;
  result.ms = context->msSince(start);
  result.errCode = last;
  result.port = 22;
  co_return result;
}

Task<std::vector<ProbeResult>> probeAllTask(ContextPtr context, std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                            SshBannerProbeRunner::OnResult onResult) {
  // Every target starts before the first is awaited, so they all run at once; each result
  // is handed on as it arrives.
  std::vector<Future<ProbeResult>> running;
  running.reserve(targets.size());
  for (ProbeTarget& target : targets) {
    Future<ProbeResult> probe = probeOneTask(context, std::move(target), spec).future();
    if (onResult) {
      probe.onComplete([onResult](const Future<ProbeResult>& done) {
        if (!done.hasError()) onResult(done.value());
      });
    }
    running.push_back(std::move(probe));
  }
  std::vector<ProbeResult> results;
  results.reserve(running.size());
  for (Future<ProbeResult>& probe : running) results.push_back(co_await probe);
  co_return results;
}

}  // namespace

const std::vector<int>& SshBannerProbeRunner::kDefaultFallbackPorts() {
  static const std::vector<int> ports = {2083, 2087, 2096, 8880, 24443, 44443};
  return ports;
}

SshBannerProbeRunner::SshBannerProbeRunner(const time::Clock& clock) : SshBannerProbeRunner(clock, Settings{}) {}

SshBannerProbeRunner::SshBannerProbeRunner(const time::Clock& clock, Settings settings)
    : _clock(&clock), _settings(std::move(settings)) {}

Future<std::vector<ProbeResult>> SshBannerProbeRunner::probeAll(std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                                                OnResult onResult) const {
  auto context = std::make_shared<const Context>(Context{_clock, _settings});
  return probeAllTask(std::move(context), std::move(targets), spec, std::move(onResult)).future();
}

Future<ProbeResult> SshBannerProbeRunner::probeOne(ProbeTarget target, NopayProbeSpec spec) const {
  auto context = std::make_shared<const Context>(Context{_clock, _settings});
  return probeOneTask(std::move(context), std::move(target), spec).future();
}

std::string SshBannerProbeRunner::socketCode(std::string_view message, std::string_view osMessage) {
  std::string joined(message);
  joined += ' ';
  joined += osMessage;
  const std::string text = text::asciiLower(joined);
  if (text.find("refused") != std::string::npos) return "refused";
  if (text.find("no route") != std::string::npos || text.find("unreachable") != std::string::npos) return "no_route";
  if (text.find("lookup") != std::string::npos || text.find("nodename") != std::string::npos) return "dns";
  return "timeout";
}

SshBannerProbeRunner::LookUp SshBannerProbeRunner::systemLookUp() {
  return [](std::string host) {
    // Created on first use and never freed: lookups may still be in flight at exit.
    static auto* resolver = new net::HostResolver(2);
    return resolver->resolve(std::move(host));
  };
}

Future<std::vector<ProbeResult>> SshBannerProbeRunner::probeAll(std::vector<ProbeTarget> targets, NopayProbeSpec spec,
                                                                std::vector<int> fallbackPorts) {
  Executor& executor = *Executor::current();
  SshBannerProbeRunner runner(executor.clock(), Settings{std::move(fallbackPorts), {}});
  return runner.probeAll(std::move(targets), spec, OnResult{});
}

}  // namespace korvel::app
