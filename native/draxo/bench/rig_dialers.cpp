#include "native/draxo/bench/rig_dialers.h"

#include "native/draxo/bench/mapped_dialer.h"

namespace korvel::core::bench {

runtime::Result<std::unique_ptr<TunRig>> startRig(const RigOptions& options, const NodeAccess* node) {
  auto carriers = std::make_shared<std::shared_ptr<P1Carriers>>();
  TunRig::MakeDialer make = [node, carriers](runtime::Runtime& rt) -> runtime::Result<std::shared_ptr<runtime::Dialer>> {
    std::shared_ptr<runtime::Dialer> inner;
    if (node != nullptr) {
      auto built = buildP1Carriers(rt, *node);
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
  if (!rig) closer();
  return rig;
}

}  // namespace korvel::core::bench
