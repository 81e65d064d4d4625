#include "native/draxo/pools/hybrid/hybrid_classifier.h"

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/conn_address.h"
#include "native/draxo/core/session/queue_guard.h"

namespace korvel::core::pools {

hybridFlowClassifier::hybridFlowClassifier(std::shared_ptr<draxo::QueueGuard> guard)
    : _c(flowclassify::New({.LearnedBurstWindow = hybridLearnedBurstWindow, .BurstThreshold = -1})),
      _guard(std::move(guard)) {}

std::pair<std::uint64_t, bool> hybridFlowClassifier::Open(std::string address, std::string host,
                                                          time::MonoTime now) {
  const auto split = runtime::splitHostPort(address);
  if (!split) return {0, false};
  const auto port = runtime::parsePort(split->port);
  if (!port) return {0, false};
  const std::optional<netstack::IpAddress> ip = netstack::IpAddress::parse(split->host);
  if (!ip && host.empty()) host = split->host;
  const flowclassify::Decision decision = _c->OnFlowOpen(ip, *port, host, now);
  bool bulk = decision.Engine == flowclassify::Engine::D1;
  if (bulk && decision.Reason == flowclassify::kReasonLearnedConcurrent && decision.Group <= hybridSmallGroup) {
    bulk = !_path.slow(now);
  }
  return {decision.ID, bulk};
}

void hybridFlowClassifier::Bytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime now) {
  _path.add(received, now);
  if (received > 0 && _guard) _guard->Delivered(received);
  _c->OnFlowBytes(id, sent, received, now);
}

void hybridFlowClassifier::Close(std::uint64_t id, time::MonoTime now) { _c->OnFlowClose(id, now); }

std::shared_ptr<hybridFlowClassifier> hybridClassifierWith(std::shared_ptr<draxo::QueueGuard> guard) {
  return std::make_shared<hybridFlowClassifier>(std::move(guard));
}

}  // namespace korvel::core::pools
