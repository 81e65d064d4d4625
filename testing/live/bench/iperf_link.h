#pragma once

// The bare link's ceiling: iperf3 (Debian package iperf3) between the client namespace and
// the provider over the client's veth, the kernel's TCP alone, no process of ours on the
// path. The server runs in the provider for the benchmark's whole run.

#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "testing/support/spawned_program.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

class IperfLink {
 public:
  // Why iperf3 cannot run here, or empty.
  static std::string unavailable();
  static runtime::Result<std::unique_ptr<IperfLink>> start(const world::World& world);

  // MB/s (10^6 bytes a second) received over `seconds` of `streams` connections, the
  // provider sending (`download`) or receiving.
  runtime::Result<double> rate(bool download, int streams, int seconds) const;

 private:
  IperfLink() = default;
  const world::World* _world = nullptr;
  std::unique_ptr<SpawnedProgram> _server;
};

}  // namespace korvel::testing::live
