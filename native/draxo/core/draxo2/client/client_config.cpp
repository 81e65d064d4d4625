#include "native/draxo/core/draxo2/client/client_config.h"

#include <algorithm>
#include <string>
#include <utility>

#include "native/draxo/core/draxo2/control/session_info.h"
#include "native/draxo/core/draxo2/handshake/hello.h"

namespace korvel::core::draxo2 {

draxo2::Limits DefaultLimits() {
  draxo2::Limits l;
  l.Features = {"m4", "dgram-dup", "resume", "credit"};
  l.MaxChunk = 16384;
  l.MaxDatagram = 65507;
  l.StreamWindow = 4194304;
  l.ConnectionWindow = 8388608;
  l.MaxFlows = 8192;
  l.UDPIdle = std::chrono::seconds(60);
  l.IdleProbe = std::chrono::seconds(15);
  return l;
}

const runtime::Error& errNoDialer() {
  static const runtime::Error error = runtime::Error::make(runtime::ErrorKind::other, "draxo2: no carrier dialer");
  return error;
}

runtime::Result<ClientConfig> withDefaults(runtime::Runtime& rt, ClientConfig cfg) {
  if (cfg.Carriers <= 0) cfg.Carriers = defaultCarriers;
  if (cfg.Limits.MaxChunk == 0) {
    const std::uint32_t revision = cfg.Limits.RoutingRevision;
    cfg.Limits = DefaultLimits();
    cfg.Limits.RoutingRevision = revision;
  }
  if (cfg.StallReplace == time::Duration::zero()) cfg.StallReplace = defaultStallReplace;
  if (cfg.AllDownGrace == time::Duration::zero()) cfg.AllDownGrace = defaultAllDownGrace;
  if (cfg.Stagger == time::Duration::zero()) cfg.Stagger = defaultStagger;
  if (!cfg.Dial && cfg.Families) {
    // Not a coroutine itself: it hands back the family dialer's own coroutine, which the
    // dialer (held by the configuration) outlives.
    cfg.Dial = [families = cfg.Families, &rt](runtime::CancelToken ctx, int slot) {
      return families->Dial(rt, std::move(ctx), slot);
    };
  }
  if (!cfg.Dial) return errNoDialer();
  if (cfg.Standby && !cfg.Limits.has(kStandbyRole)) cfg.Limits.Features.emplace_back(kStandbyRole);
  // The node reads the session record's revision as 64 bits and the hello's as 32: a
  // revision that does not fit, or names another one, is refused before anything is dialled.
  if (runtime::Error err = checkRoutingRevision(cfg.Session.Session, cfg.Limits.RoutingRevision)) return err;
  return cfg;
}

}  // namespace korvel::core::draxo2
