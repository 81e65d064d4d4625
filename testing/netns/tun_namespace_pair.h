#pragma once

#include "testing/netns/session_wire.h"
#include "testing/netns/tun_namespace.h"

#include <cstddef>
#include <memory>

namespace korvel::testing::netns {

// Two machines on one path without any stack between them: two namespaces, each with a
// TUN device that carries all its routes (see TunNamespace), joined by a SessionWire. A's
// kernel reaches B's addresses through the two devices and the wire's copy loops, and
// back; faults go in on the wire. Both devices have the same MTU.
//   A: 10.77.0.2 and fd77::2        B: 10.77.1.2 and fd77:1::2
// Destruction stops the wire, then removes both devices and namespaces.
class TunNamespacePair {
 public:
  struct Options {
    std::size_t mtu = 1500;
    std::size_t ringCapacity = 4194304;
    SessionWire::Options wire;
  };

  static runtime::Result<std::unique_ptr<TunNamespacePair>> create(Options options);
  static runtime::Result<std::unique_ptr<TunNamespacePair>> create() { return create(Options{}); }
  ~TunNamespacePair();

  TunNamespace& a() { return *_a; }
  TunNamespace& b() { return *_b; }
  SessionWire& wire() { return *_wire; }

 private:
  TunNamespacePair() = default;

  std::unique_ptr<TunNamespace> _a;
  std::unique_ptr<TunNamespace> _b;
  std::unique_ptr<SessionWire> _wire;
};

}  // namespace korvel::testing::netns
