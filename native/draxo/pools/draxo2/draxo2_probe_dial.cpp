// The background probe's dial of a node: one protocol 2 carrier, closed as soon as it is up.

#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/pools/draxo2/draxo2_probe.h"

#include <utility>

namespace korvel::core::pools {
namespace {

// Built when the probe dials, so that the family dialer starts from the plan's health then.
draxo2::ClientConfig probeConfig(runtime::Runtime& rt, const carrierPlan& plan, const draxo::Profile& profile) {
  draxo2::ClientConfig cfg;
  cfg.Carriers = 1;
  cfg.Limits = draxo2StandardLimits(profile);
  cfg.Session.Session.RoutingRevision = profile.Routing ? profile.Routing->Revision : 0;
  cfg.Families = newFamilies(rt, plan);
  return cfg;
}

asio::awaitable<runtime::Error> dialOnce(runtime::Runtime* rt, std::shared_ptr<carrierPlan> plan,
                                         std::shared_ptr<const draxo::Profile> profile, runtime::CancelToken token) {
  auto dialling = draxo2::Dial(*rt, std::move(token), probeConfig(*rt, *plan, *profile));
  runtime::Result<draxo2::clientRef> client = co_await std::move(dialling);
  if (!client) co_return client.error();
  auto closing = (*client)->Close();
  (void)co_await std::move(closing);
  co_return runtime::Error();
}

}  // namespace

draxo2ProbeDial draxo2ProbeDialFor(runtime::Runtime& rt, std::shared_ptr<carrierPlan> plan,
                                   std::shared_ptr<const draxo::Profile> profile) {
  if (!plan || !profile) return {};
  return [rt = &rt, plan = std::move(plan), profile = std::move(profile)](runtime::CancelToken token) {
    return dialOnce(rt, plan, profile, std::move(token));
  };
}

asio::awaitable<void> probeDraxo2Later(runtime::Runtime& rt, runtime::CancelToken ctx,
                                       std::shared_ptr<carrierPlan> plan, std::shared_ptr<const draxo::Profile> profile,
                                       std::string key) {
  auto probing = probeDraxo2Later(rt, std::move(ctx), draxo2ProbeDialFor(rt, std::move(plan), std::move(profile)),
                                  std::move(key), &draxo2Failures());
  co_await std::move(probing);
}

}  // namespace korvel::core::pools
