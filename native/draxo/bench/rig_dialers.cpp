/*
 * Both entry points differ only in the build step they hand to startWith, which wraps the
 * resulting dialer in a MappedDialer and starts the rig with a matching closer.
 */
#include "native/draxo/bench/rig_dialers.h"

#include "native/draxo/bench/mapped_dialer.h"

namespace korvel::core::bench {

namespace {

// Builds the rig's carriers; empty: the ceiling's socket dialer.
using BuildCarriers = std::function<runtime::Result<std::shared_ptr<P1Carriers>>(runtime::Runtime&)>;

runtime::Result<std::unique_ptr<TunRig>> startWith(const RigOptions& options, BuildCarriers build) {
  // The closer is made before any carriers exist, so both lambdas share this holder, which stays
  // null until a build succeeds.
  auto carriers = std::make_shared<std::shared_ptr<P1Carriers>>();
  TunRig::MakeDialer make = [build, carriers](runtime::Runtime& rt) -> runtime::Result<std::shared_ptr<runtime::Dialer>> {
    std::shared_ptr<runtime::Dialer> inner;
    if (build) {
      auto built = build(rt);
      if (!built) return built.error();
      *carriers = *built;
      inner = (*built)->carriers;
    } else {
      inner = std::make_shared<runtime::SocketDialer>(rt);
    }
    return std::shared_ptr<runtime::Dialer>(std::make_shared<MappedDialer>(std::move(inner), kRemoteHost, "127.0.0.1"));
  };
  auto closer = [carriers] {
    if (*carriers) (*carriers)->close();
  };
  auto rig = TunRig::start(options, make, closer);
  // No rig comes back on failure, so carriers already built are closed here; with none built this
  // does nothing.
  if (!rig) closer();
  return rig;
}

}  // namespace

runtime::Result<std::unique_ptr<TunRig>> startRig(const RigOptions& options, const NodeAccess* node) {
  if (node == nullptr) return startWith(options, {});
  // Copies the node, so the build step does not depend on the caller's pointer.
  return startWith(options, [node = *node](runtime::Runtime& rt) { return buildP1Carriers(rt, node); });
}

runtime::Result<std::unique_ptr<TunRig>> startPoolRig(const RigOptions& options, const NodeAccess& node, PoolSize size) {
  return startWith(options, [node, size](runtime::Runtime& rt) { return buildSizedP1Pool(rt, node, size); });
}

}  // namespace korvel::core::bench
