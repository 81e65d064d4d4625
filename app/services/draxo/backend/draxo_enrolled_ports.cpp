#include "app/services/draxo/backend/draxo_enrolled_ports.h"

#include <deque>

#include "app/services/draxo/envelope/draxo_envelope_payload.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

struct Remembered {
  std::string serviceId;
  int port = 0;
  time::MonoTime at{};
};

// The latest first.
std::deque<Remembered>& remembered() {
  static auto* r = new std::deque<Remembered>();  // process-wide, never freed
  return *r;
}

time::MonoTime monoNow() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->now();
  return time::SystemClock::instance().now();
}

}  // namespace

void DraxoEnrolledPorts::rememberEnrolled(const std::string& serviceId, const json::Json& data) {
  const std::optional<json::Json> payload = draxoEnvelopePayloadOf(data);
  if (!payload) return;
  if (const std::optional<int> port = draxoEndpointPort(*payload)) remember(serviceId, *port);
}

void DraxoEnrolledPorts::remember(const std::string& serviceId, int port) {
  std::deque<Remembered>& r = remembered();
  std::erase_if(r, [&](const Remembered& e) { return e.serviceId == serviceId; });
  r.push_front(Remembered{serviceId, port, monoNow()});
  while (r.size() > kMaxServices) r.pop_back();
}

std::optional<int> DraxoEnrolledPorts::port(const std::string& serviceId) {
  const time::MonoTime now = monoNow();
  for (const Remembered& r : remembered()) {
    if (r.serviceId == serviceId) {
      if (now - r.at < kRememberedFor) return r.port;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void DraxoEnrolledPorts::reset() { remembered().clear(); }

}  // namespace korvel::app
