// The probe schedule: which carriers are probed when, and what a probe carries.
#include "lib/crypto/big_endian.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/maint/in_use.h"
#include "native/draxo/core/draxo2/session/maint/probe_schedule.h"

namespace korvel::core::draxo2 {

std::array<std::uint8_t, 12> probeBody(std::uint32_t seq, std::int64_t unixNanos) {
  std::array<std::uint8_t, 12> body{};
  crypto::storeBe32(body.data(), seq);
  crypto::storeBe64(body.data() + 4, static_cast<std::uint64_t>(unixNanos));
  return body;
}

void sendProbe(Session& s, const std::shared_ptr<carrier>& c, time::MonoTime now) {
  c->startOwing(now);
  c->probeSeq += 1;
  c->probeOutstanding = true;
  c->probeSent = now;
  const auto body = probeBody(c->probeSeq, s.nanosAt(now));
  s.queueSmall(c, frameType::fProbe, body);
}

time::Duration probeEvery(const Session& s, const carrier& c, time::MonoTime now) {
  return inUse(c, now) ? s.cfg.ProbeInterval : s.lim.IdleProbe;
}

// Probes every live carrier whose interval has passed. A busy carrier is probed at the
// probe interval, an idle one at the negotiated idle interval. A held standby carrier is
// probed rarely, and only while the radio is awake: some regular carrier was heard just now
// and the session is not in a blackout (a probe then costs no extra wake-up of the radio).
void Session::probes(time::MonoTime now) {
  const bool standbyAwake = !allSilent && regularHeardWithin(now, standbyProbeFresh);
  for (const carrierRef& c : carriers) {
    if (c->dead) continue;
    time::Duration every = (!inUse(*c, now) && c->inflight == 0) ? lim.IdleProbe : cfg.ProbeInterval;
    if (c->held()) {
      if (!standbyAwake) continue;
      every = standbyProbe;
    }
    if (now - c->probeSent < every) continue;
    sendProbe(*this, c, now);
  }
}

}  // namespace korvel::core::draxo2
