/*
 * Counts the opening flows of each source in a map under one mutex. Each tryEnter() that answered
 * true needs one leave() with the same source, or the source keeps that part of its share.
 */
#include "native/draxo/tunnel/forward/open_shares.h"

namespace korvel::core::tunnel {

// Integer division groups the ports: 40000 and 40959 both give range 9, while 45000 gives 10.
OpenShares::Source OpenShares::sourceOf(const netstack::TransportEndpointId& id) {
  // The endpoint's remote side is the program's socket.
  return Source{id.remoteAddress, static_cast<std::uint16_t>(id.remotePort / kPortRange)};
}

std::size_t OpenShares::SourceHash::operator()(const Source& s) const {
  return s.address.hash() * 31 + s.range;
}

bool OpenShares::tryEnter(const Source& source) {
  std::lock_guard lock(_mu);
  std::size_t& opening = _opening[source];  // a refused source already holds its share
  if (_share != 0 && opening >= _share) {
    ++_refused;
    return false;
  }
  ++opening;
  return true;
}

void OpenShares::leave(const Source& source) {
  std::lock_guard lock(_mu);
  auto it = _opening.find(source);
  if (it == _opening.end()) return;
  // Erasing at zero keeps the map to sources that have flows opening now.
  if (--it->second == 0) _opening.erase(it);
}

std::size_t OpenShares::openingOf(const Source& source) const {
  std::lock_guard lock(_mu);
  auto it = _opening.find(source);
  return it == _opening.end() ? 0 : it->second;
}

std::uint64_t OpenShares::refused() const {
  std::lock_guard lock(_mu);
  return _refused;
}

}  // namespace korvel::core::tunnel
