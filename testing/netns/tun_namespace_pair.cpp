#include "testing/netns/tun_namespace_pair.h"

namespace korvel::testing::netns {

runtime::Result<std::unique_ptr<TunNamespacePair>> TunNamespacePair::create(Options options) {
  std::unique_ptr<TunNamespacePair> pair(new TunNamespacePair());
  TunNamespace::Options a;
  a.mtu = options.mtu;
  a.ringCapacity = options.ringCapacity;
  TunNamespace::Options b = a;
  b.address = netstack::IpAddress::v4(10, 77, 1, 2);
  b.address6 = *netstack::IpAddress::parse("fd77:1::2");
  auto madeA = TunNamespace::create(a);
  if (!madeA) return madeA.error().wrap("namespace A");
  pair->_a = std::move(*madeA);
  auto madeB = TunNamespace::create(b);
  if (!madeB) return madeB.error().wrap("namespace B");
  pair->_b = std::move(*madeB);
  auto wire = SessionWire::start(pair->_a->session(), pair->_b->session(), options.wire);
  if (!wire) return wire.error().wrap("start wire");
  pair->_wire = std::move(*wire);
  return pair;
}

TunNamespacePair::~TunNamespacePair() {
  if (_wire) _wire->stop();
  _wire.reset();
  _b.reset();
  _a.reset();
}

}  // namespace korvel::testing::netns
