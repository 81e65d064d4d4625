#include "native/draxo/start/start_sequence.h"

#include <chrono>
#include <optional>

#include "lib/json/json.h"
#include "lib/log/log.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/sshcarrier/carriers/build_carriers.h"
#include "native/draxo/sshcarrier/carriers/carrier_kind.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "native/draxo/localnet/configured_router.h"
#include "native/draxo/netplatform/physical_protect.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/pools/plan/carrier_plan.h"
#include "native/draxo/pools/tunnel_signer.h"
#include "native/draxo/sshcarrier/ports/carrier_dial.h"
#include "native/draxo/sshcarrier/socket/carrier_socket.h"
#include "native/draxo/sshcarrier/ports/port_lists.h"
#include "native/draxo/sshcarrier/ports/route_fallback.h"
#include "native/draxo/split/block/block_index.h"
#include "native/draxo/split/block/protected_networks.h"
#include "native/draxo/split/dial/install_local_router.h"
#include "native/draxo/start/profile_verify.h"
#include "native/draxo/start/start_values.h"
#include "native/draxo/startopts/feature_grant_check.h"
#include "native/draxo/startopts/feature_set.h"
#include "native/draxo/startopts/start_options.h"
#include "native/draxo/tunnel/metrics/carrier_sources.h"

namespace korvel::core::start {
namespace {

constexpr std::string_view kTag = "Draxo";

// Start options that name none of the grant envelope's members carry plain options only (a
// service without canary features): no grant was sent, so there is nothing to reject.
bool carriesGrant(std::string_view features) {
  const std::optional<json::Json> document = startopts::readStartOptions(features);
  if (!document) return !features.empty();
  for (const char* member : {"schema_version", "key_id", "payload", "signature"}) {
    if (document->contains(member)) return true;
  }
  return false;
}

// The feature grant: its rejection goes to the status texts and empties the set; a grant
// kept although expired is logged.
startopts::FeatureSet grantedFeatures(std::string_view features, std::string_view roots, const draxo::Profile& profile,
                                      time::WallTime now) {
  startopts::FeatureCheck check = startopts::checkFeatures(features, roots, profile.DeviceID, now);
  const std::string rejection = check.error && carriesGrant(features) ? check.error.message() : std::string();
  updateLatestStart([&rejection](StartValues& v) { v.featureError = rejection; });
  if (check.error) return {};
  if (check.expiredAt) {
    log::info(kTag, "DRAXO feature grant expired " + time::formatRfc3339(*check.expiredAt) + ", kept offline until " +
                        time::formatRfc3339(*check.expiredAt + startopts::kGrantExpiredGrace));
  }
  return check.features;
}

// The route test of the route-fallback dial: only a protector that reads the routing table
// can tell where an unbound socket would go.
ports::RouteLeavesPhysicalFunc routeTest(const std::shared_ptr<netplatform::SocketProtector>& protector) {
  auto physical = std::dynamic_pointer_cast<netplatform::physicalProtect>(protector);
  if (!physical) return {};
  return [physical](const std::string& address) {
    auto split = runtime::splitHostPort(address);
    if (!split) return false;
    std::optional<netstack::IpAddress> ip = netstack::IpAddress::parse(split->host);
    return ip && physical->routeLeavesPhysical(*ip);
  };
}

// The start failed after the tunnel context was made: everything made so far goes.
runtime::Error unwind(runtime::Error err, const runtime::WithCancel& tunnelCtx,
                      const std::shared_ptr<pools::tunnelSigner>& signer,
                      const std::shared_ptr<carriers::tunnelCarriers>& built = nullptr) {
  tunnelCtx.cancel();
  if (built) built->Close();
  signer->close();
  return err;
}

}  // namespace

runtime::Result<std::shared_ptr<Tunnel>> startWithOwnedHistory(const SequenceInputs& in) {
  runtime::Runtime& rt = *in.rt;
  if (in.seed.size() != pools::kDeviceSeedBytes) return pools::ErrLocalKeyUnavailable();
  std::shared_ptr<stages::ConnectStages> stages = stages::newConnectStages(*in.clock, 0);

  const time::WallTime now = in.clock->wallNow();
  auto profile = verify(in.envelope, in.roots, now);
  if (!profile) return profile.error();
  stages->once(stages::Stage::Profile);

  const startopts::FeatureSet granted = grantedFeatures(in.features, in.roots, **profile, now);
  const bool forced = forceDraxo1();
  const std::string mode(startopts::startMode(in.features, forced));
  ports::applyGrantCarrierPorts(in.features);
  // The backend the app talks to stays reachable under any block rule of this tunnel.
  split::setSplitProtectedNetworks(startopts::protectedAddressesOption(in.features));

  const carriers::StartKind kind = carriers::chooseCarrierKind(granted.names(), mode, forced);
  const bool learn = kind == carriers::StartKind::hybrid && startopts::bulkLearning(granted, in.features);
  const bool v2 = granted.has(startopts::kFeatureV2);
  const bool pipelined = granted.has(startopts::kFeatureV1PipelinedAuth);
  updateLatestStart([&](StartValues& v) {
    v.hybridBulkLearn = learn;
    v.currentMode = v2 ? mode : std::string();
    v.draxo2Fallback.clear();
    v.pipelinedAuthRequested = pipelined;
  });

  auto signer = pools::newTunnelSigner(in.seed);
  if (!signer) return signer.error();
  auto configs = draxo::SSHConfigs(*profile, *signer, now);
  if (!configs) {
    (*signer)->close();
    return configs.error();
  }
  // The history lease, before anything dials: a newer start prepared later supersedes it.
  notice::BlockedHistoryRegistry& history = in.history ? *in.history : notice::splitBlockedHistory();
  auto lease = history.prepareVerified(**profile, in.envelope, in.historyTicket, in.parent);
  if (!lease) {
    (*signer)->close();
    return lease.error();
  }

  // The physical dialer: every carrier socket is bound by the protector, then tuned.
  ports::SocketProtectFunc protect;
  if (in.protector) protect = [p = in.protector](int fd) { return p->Protect(fd); };
  auto physical = std::make_shared<runtime::TcpDialer>(rt, ports::physicalDialOptions(protect));
  draxo::SSHDialFunc protectedDial = [physical](runtime::CancelToken token, std::string, std::string address) {
    return physical->dial(std::move(token), std::move(address));
  };

  // The dialer outside the tunnel for direct flows and the local network's DNS, and the
  // local network router with the user's DNS overrides; bad overrides fail the start
  // before anything dials.
  auto outside = std::make_shared<runtime::SocketDialer>(rt, ports::physicalDialOptions(protect),
                                                         ports::physicalUdpOptions(protect));
  const localnet::localRouterProfile routerProfile{
      .freeProfile = (*profile)->ProfileType == draxo::kFreeProfileType,
      .companyDevice = split::splitCompanyDevice((*profile)->DeviceID)};
  auto configured = localnet::configuredLocalRouter(rt, in.protector, outside, in.features, routerProfile);
  if (!configured) {
    (*signer)->close();
    return configured.error();
  }

  runtime::WithCancel tunnelCtx = in.parent.withCancel();
  (void)tunnelCtx.token.onDone([s = *signer] { s->close(); });

  draxo::SSHDialFunc routeDial = ports::desktopRouteFallbackDial(rt, protect, routeTest(in.protector), protectedDial);
  draxo::SSHDialFunc carrierDial = ports::carrierDialWithFallbackCtx(rt, routeDial, tunnelCtx.token);
  for (draxo::SSHConfig& cfg : *configs) {
    cfg.DialContext = carrierDial;
    cfg.PipelinedAuth = pipelined;
  }

  carriers::CarrierStart carrierStart{.rt = &rt,
                                      .tunnelCtx = tunnelCtx.token,
                                      .profile = *profile,
                                      .configs = std::move(*configs),
                                      .features = granted.names(),
                                      .kind = kind,
                                      .clock = in.clock,
                                      .stages = stages,
                                      .bulkLearn = learn};
  auto built = runtime::runBlocking(rt, carriers::buildCarriers(std::move(carrierStart)));
  if (!built) {
    runtime::Error err = in.parent.isDone() ? in.parent.err() : built.error();
    return unwind(err, tunnelCtx, *signer);
  }
  std::shared_ptr<carriers::tunnelCarriers> carrierSet = *built;
  updateLatestStart([&carrierSet](StartValues& v) {
    v.currentPlan = carrierSet->plan();
    v.draxo2Fallback = carrierSet->draxo2Fallback();
  });
  stages->once(stages::Stage::Connected);
  // A dual-stack plan probes the family that is out for as long as the tunnel runs.
  if (carrierSet->plan() && carrierSet->plan()->health()) {
    draxo::Options probeOptions;
    probeOptions.Limits = (*profile)->Limits();
    rt.spawn(pools::runPlanProbes(rt, tunnelCtx.token, carrierSet->plan(), std::move(probeOptions)));
  }

  // The tunnel's dialer: the split dialer when the profile has a split plan or the user DNS
  // overrides, else the carriers themselves.
  std::optional<split::Plan> plan;
  if ((*profile)->Routing) plan = *(*profile)->Routing;
  auto installed = split::installLocalRouter(rt, carrierSet->pool(), outside, std::move(plan), *configured);
  if (!installed) return unwind(installed.error(), tunnelCtx, *signer, carrierSet);
  if (installed->split) {
    installed->split->setBlockedHistory(*lease);
    installed->split->setCompany(routerProfile.companyDevice);
    installed->split->setDirectNoIPv6(true);
    if (routerProfile.freeProfile && (*profile)->FreePolicy) {
      installed->split->setMandatoryDirectDomains((*profile)->FreePolicy->Domains);
    }
  }

  auto path = tunnel::Tunnel::newTunnel(rt, tunnelCtx.token, installed->dialer, *in.writer,
                                        [carrierSet, owner = in.writerOwner] { carrierSet->Close(); }, in.tunnelSettings);
  if (!path) return unwind(path.error(), tunnelCtx, *signer, carrierSet);
  (*path)->setPhysical(outside);
  (*path)->setLocalNet(localnet::tunnelLocalRouter(rt, *configured, in.protector, outside, routerProfile));

  tunnel::CarrierSources sources = tunnel::carrierSources(carrierSet);
  sources.currentMode = v2 ? mode : std::string();
  sources.featureError = latestStart().featureError;
  sources.pipelinedAuthRequested = pipelined;
  sources.hybridBulkLearn = learn;
  (*path)->attachCarriers(std::move(sources));
  (*path)->attachStages(stages);
  // An idle tunnel parks its spare carriers when the start options ask for it and the
  // pool can park.
  if (startopts::batterySaverRequested(in.features)) {
    (void)(*path)->startBatterySaver(pools::parkableOf(carrierSet->pool()));
  }

  auto running = std::make_shared<Tunnel>(Tunnel::Parts{.path = *path,
                                                        .carriers = carrierSet,
                                                        .stages = stages,
                                                        .signer = *signer,
                                                        .context = tunnelCtx,
                                                        .historyLease = *lease});
  // A start whose operation was cancelled while the packet path was made keeps nothing.
  if (in.parent.isDone() || tunnelCtx.token.isDone()) {
    runtime::Error err = in.parent.isDone() ? in.parent.err() : tunnelCtx.token.err();
    running->Stop();
    return unwind(err, tunnelCtx, *signer, carrierSet);
  }
  (*lease)->setContext(tunnelCtx.token);
  if (!history.commit(*lease)) {
    running->Stop();
    return unwind(runtime::Error::make(runtime::ErrorKind::other, "DRAXO blocked history start superseded"), tunnelCtx,
                  *signer, carrierSet);
  }
  running->commit();
  std::shared_ptr<const split::Plan> applied;
  if ((*profile)->Routing) applied = std::make_shared<const split::Plan>(*(*profile)->Routing);
  notice::BrowserPolicyRegistry& browser = in.browserPolicy ? *in.browserPolicy : notice::splitBrowserPolicy();
  (void)browser.bindSuccessfulStart(running, *lease, std::move(applied), in.envelope, in.roots, *signer);
  running->watchCarriers(rt);
  return running;
}

}  // namespace korvel::core::start
