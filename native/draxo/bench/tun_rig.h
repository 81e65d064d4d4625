#pragma once

// The client side of the benchmarks as the engine wires it: a TUN device whose interface
// lives in a network namespace of its own (every route of the namespace into it), the
// adapter's outbound pump on the client's runtime handing each batch to the tunnel, the
// tunnel writing back into the ring through the adapter writer, and the tunnel's flows
// going out through the flow dialer it is given. Applications are sockets made inside the
// namespace (ns().socket).

#include "lib/runtime/dialer.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/pump/adapter_writer.h"
#include "native/draxo/pump/reactor_pump.h"
#include "native/draxo/tunnel/tunnel.h"
#include "testing/netns/tun_namespace.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace korvel::core::bench {

struct RigOptions {
  std::size_t mtu = 1500;
  // Threads of the client's runtime (the stack, relays and carriers).
  std::size_t threads = 2;
};

class TunRig {
 public:
  // Makes the tunnel's flow dialer once the runtime runs (it may dial on it); `closer` is
  // the tunnel's carrier closer.
  using MakeDialer = std::function<runtime::Result<std::shared_ptr<runtime::Dialer>>(runtime::Runtime&)>;

  static runtime::Result<std::unique_ptr<TunRig>> start(const RigOptions& options, const MakeDialer& makeDialer,
                                                        std::function<void()> closer = {});
  // Closes the writer, stops the pump and the tunnel, then lets the device and the
  // namespace go.
  ~TunRig();
  TunRig(const TunRig&) = delete;
  TunRig& operator=(const TunRig&) = delete;

  testing::netns::NetworkNamespace& ns() { return _tun->ns(); }
  tunnel::Tunnel& tunnel() { return *_tunnel; }
  runtime::Runtime& rt() { return *_rt; }
  // The first error the pump recorded, or empty.
  std::string pumpError() const;

 private:
  TunRig() = default;

  std::unique_ptr<testing::netns::TunNamespace> _tun;
  std::unique_ptr<runtime::Runtime> _rt;
  std::unique_ptr<pump::AdapterWriter> _writer;
  std::shared_ptr<tunnel::Tunnel> _tunnel;
  std::unique_ptr<pump::ReactorPump> _pump;
  struct PumpError;
  std::shared_ptr<PumpError> _pumpError;
};

}  // namespace korvel::core::bench
