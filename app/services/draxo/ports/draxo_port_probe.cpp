#include "app/services/draxo/ports/draxo_port_probe.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "app/services/draxo/ports/draxo_port_plans.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/tcp_stream.h"

namespace korvel::app {

namespace {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;
namespace net = toolkit::io::net;

constexpr std::size_t kBannerBytesRead = 8;
constexpr std::string_view kSshBanner = "SSH-";

// One probe in flight: whichever of the answer, the end of the connection or the time-out
// comes first decides, and the stream is closed then.
struct Probe : std::enable_shared_from_this<Probe> {
  explicit Probe(Executor& executor) : executor(executor), result(executor) {}

  void finish(bool ssh) {
    if (result.isCompleted()) return;
    if (timer != 0) executor.cancel(timer);
    timer = 0;
    if (stream) {
      stream->close();
      stream.reset();
    }
    result.complete(ssh);
  }

  void armTimer(time::Duration bound) {
    if (timer != 0) executor.cancel(timer);
    // The timer holds the probe until it fires or finish() cancels it.
    std::shared_ptr<Probe> self = shared_from_this();
    timer = executor.postAfter(bound, [self] {
      self->timer = 0;
      self->finish(false);
    });
  }

  void connected(std::shared_ptr<net::TcpStream> s, time::Duration bound) {
    if (result.isCompleted()) {
      s->close();
      return;
    }
    stream = std::move(s);
    armTimer(bound);
    std::weak_ptr<Probe> weak = weak_from_this();
    stream->listen(
        [weak](std::span<const std::uint8_t> bytes) {
          auto self = weak.lock();
          if (!self) return;
          const std::size_t n = std::min(bytes.size(), kBannerBytesRead);
          // Latin-1: each byte is one character; "SSH-" is plain ASCII.
          const std::string_view first(reinterpret_cast<const char*>(bytes.data()), n);
          self->finish(first.starts_with(kSshBanner));
        },
        [weak](std::error_code) {
          if (auto self = weak.lock()) self->finish(false);
        });
  }

  Executor& executor;
  Completer<bool> result;
  std::shared_ptr<net::TcpStream> stream;
  Executor::TimerId timer = 0;
};

Task<std::optional<std::string>> workingPortTask(std::string serverAddress, std::string serviceId,
                                                 DraxoPortProbeSettings settings) {
  if (isTestOrLocalDraxoAddress(serverAddress)) co_return std::nullopt;
  if (DraxoPortPlans::isDraxoOnlyPort22(serviceId)) co_return std::nullopt;
  Executor& executor = *Executor::current();
  const std::string host(text::trim(serverAddress));
  Future<bool> plain = probeSshBannerOnce(executor, host, settings.sshPort, settings.sshPortBound);
  const bool sshWorks = co_await plain;
  if (sshWorks) co_return std::nullopt;

  const std::vector<int> ports = DraxoPortPlans::getDraxoActiveFallbackPorts(serviceId);
  if (ports.empty()) co_return std::string("auto");
  // Every fallback port at once; the first that answers SSH wins, later answers are ignored.
  Completer<std::optional<std::string>> first(executor);
  auto pending = std::make_shared<std::size_t>(ports.size());
  for (int port : ports) {
    Future<bool> probe = probeSshBannerOnce(executor, host, static_cast<std::uint16_t>(port), settings.fallbackBound);
    probe.onComplete([first, pending, port](const Future<bool>& done) {
      const bool ssh = !done.hasError() && done.value();
      if (ssh) first.tryComplete(std::optional<std::string>(std::to_string(port)));
      if (--*pending == 0) first.tryComplete(std::optional<std::string>("auto"));
    });
  }
  Future<std::optional<std::string>> answer = first.future();
  co_return co_await answer;
}

}  // namespace

Future<bool> probeSshBannerOnce(Executor& executor, std::string host, std::uint16_t port, time::Duration bound) {
  auto probe = std::make_shared<Probe>(executor);
  Future<bool> answer = probe->result.future();
  const std::optional<net::IpAddress> address = net::HostResolver::numeric(text::trim(host));
  if (!address) {
    probe->finish(false);
    return answer;
  }
  // The probe keeps itself alive through its timer and the connect's callback.
  probe->armTimer(bound);
  Future<std::shared_ptr<net::TcpStream>> connecting = net::TcpStream::connect(executor, {*address, port}, bound);
  connecting.onComplete([probe, bound](const Future<std::shared_ptr<net::TcpStream>>& done) {
    if (done.hasError()) {
      probe->finish(false);
      return;
    }
    probe->connected(done.value(), bound);
  });
  return answer;
}

bool isTestOrLocalDraxoAddress(std::string_view address) {
  const std::string_view a = text::trim(address);
  if (a.empty() || a == "127.0.0.1" || a == "::1" || a == "localhost") return true;
  for (std::string_view prefix : {"198.51.100.", "203.0.113.", "192.0.2.", "10.", "192.168."}) {
    if (a.starts_with(prefix)) return true;
  }
  return false;
}

Future<std::optional<std::string>> probeWorkingDraxoPort(std::string serverAddress, std::string serviceId,
                                                         DraxoPortProbeSettings settings) {
  return workingPortTask(std::move(serverAddress), std::move(serviceId), settings).future();
}

}  // namespace korvel::app
