// The settings of the tunnel's protocol 2 pools and the answers their flow dials rely on.

#include "lib/log/log.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"

#include <algorithm>
#include <string_view>

namespace korvel::core::pools {
namespace {

constexpr std::string_view kLogTag = "draxo";

void coreLog(const std::string& line) { log::info(kLogTag, line); }

std::int64_t routingRevision(const draxo::Profile& profile) {
  return profile.Routing ? profile.Routing->Revision : 0;
}

}  // namespace

time::Duration nextRedialWait(time::Duration wait) { return std::min(wait * 2, draxo2RedialMax); }

draxo2::Limits draxo2StandardLimits(const draxo::Profile& profile) {
  draxo2::Limits limits;
  limits.Features = {"m4", "dgram-dup", "resume", "credit"};
  limits.MaxChunk = 16384;
  limits.MaxDatagram = 65507;
  limits.StreamWindow = 4194304;
  limits.ConnectionWindow = 8388608;
  limits.MaxFlows = 8192;
  limits.UDPIdle = std::chrono::seconds(60);
  limits.IdleProbe = std::chrono::seconds(15);
  limits.RoutingRevision = static_cast<std::uint32_t>(routingRevision(profile));
  return limits;
}

draxo2::ClientConfig draxo2PoolConfig(runtime::Runtime& rt, const carrierPlan& plan, const draxo::Profile& profile,
                                      draxo2::Limits limits, bool receiveBDP) {
  draxo2::ClientConfig cfg;
  cfg.Carriers = draxo2Carriers;
  cfg.Limits = std::move(limits);
  cfg.Session.ReceiveBDP = receiveBDP;
  cfg.Session.Session.RoutingRevision = routingRevision(profile);
  cfg.Session.Duplicate = true;
  cfg.Session.ProbeInterval = draxo2ProbePerCarrier * std::max(draxo2Carriers, 4);
  cfg.Session.Logf = coreLog;
  cfg.StallReplace = draxo2StallReplace;
  cfg.CarrierRefresh = draxo2CarrierRefresh;
  cfg.Families = newFamilies(rt, plan);
  cfg.Standby = plan.standby();
  return cfg;
}

bool countsAsEngineDialFailure(const runtime::Error& err) {
  if (!err) return false;
  if (runtime::is(err, runtime::ErrorKind::cancelled)) return false;
  if (isTerminal(err)) return false;
  const std::optional<draxo::Code> code = draxo::codeOf(err);
  return !(code && *code == draxo::PolicyDenied);
}

runtime::Result<draxo::Endpoint> draxo2FlowEndpoint(const std::string& address) {
  if (address == kTunnelDNSAddress) {
    draxo::Endpoint ep;
    ep.Port = 53;
    ep.DNSService = true;
    return ep;
  }
  return draxo::ParseEndpoint(address);
}

draxo::Endpoint draxo2EchoEndpoint(const std::string& peer, const std::string& domain) {
  draxo::Endpoint ep;
  ep.RoutingDomain = domain;
  ep.Host = peer;
  ep.Port = 1;
  ep.ICMPEcho = true;
  return ep;
}

}  // namespace korvel::core::pools
