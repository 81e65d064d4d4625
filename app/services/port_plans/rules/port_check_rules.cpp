// PortPlan::check, checkManual and _freeFor: whether a slot may move to a typed port and
// what stands in the way, in the order the screens explain it: range, reserved and system
// ports, another protocol's fallback ports, then the slots of every protocol.

#include <algorithm>
#include <string>

#include "app/services/port_plans/model/port_plan.h"
#include "app/services/port_plans/rules/hidden_services.h"

namespace korvel::app {

namespace {

constexpr int kLastPort = 65535;
constexpr int kSshPort = 22;
constexpr int kDnsPort = 53;
constexpr int kFirstUnprivilegedPort = 1024;

// The ssh, dns and system rules for the ports of a candidate already within 1 to 65535.
std::optional<PortRefused> reservedRefusal(const PortSlot& candidate) {
  // Looked up once for the whole range and reported at the first port that is neither ssh nor dns.
  // A TCP range from 443 to 453 is therefore refused as "openconnect" at 443, although the hidden
  // port is 444.
  const std::optional<std::string_view> hidden = _hiddenServiceAt(candidate);
  for (int p = candidate.port; p <= candidate.end; ++p) {
    if (p == kSshPort && candidate.carries(PortProto::tcp)) return PortRefused{PortRefusal::ssh, std::nullopt};
    if (p == kDnsPort) return PortRefused{PortRefusal::dns, std::nullopt};
    if (hidden) return PortRefused{PortRefusal::system, std::string(*hidden)};
    if (p < kFirstUnprivilegedPort && !isAllowedLowPort(p)) return PortRefused{PortRefusal::system, std::nullopt};
    // Past the low ports nothing else can decide: the hidden test does not depend on p.
    if (p >= kFirstUnprivilegedPort) break;
  }
  return std::nullopt;
}

// The direction matters: a slot on both transports carries all of a TCP slot, but a TCP slot does
// not carry all of one on both.
bool carriesAllOf(const PortSlot& slot, const PortSlot& other) {
  return std::all_of(other.protos.begin(), other.protos.end(), [&](PortProto p) { return slot.carries(p); });
}

}  // namespace

PortCheck PortPlan::check(ProtocolKind kind, std::size_t index, int port) const {
  const ProtocolPorts* edited = find(kind);
  const PortSlot current = edited != nullptr ? edited->slotOrNew(index) : PortSlot::newSlot();
  const PortSlot candidate = current.moveTo(port);
  const int oldPort = current.port;

  // Comes before the range test because a new slot has port 0, and typing 0 there must read as
  // unchanged, not as out of range.
  if (port == oldPort) return PortUnchanged{};
  // The lower bound is tested on the first port and the upper one on the last, since a range keeps
  // its width when it moves.
  if (port < 1 || candidate.end > kLastPort) return PortRefused{PortRefusal::outOfRange, std::nullopt};
  if (std::optional<PortRefused> refused = reservedRefusal(candidate)) return *refused;

  // Fallback ports matter to UDP slots only, and a kind may use its own. This conflict offers no
  // swap or move port, as there is no slot to move.
  if (candidate.carries(PortProto::udp)) {
    for (const ProtocolPorts& entry : protocols) {
      if (entry.kind == kind) continue;
      for (int d : entry.fallback) {
        if (candidate.covers(d)) return PortConflict{.fallback = true, .kind = entry.kind, .index = 0};
      }
    }
  }

  // The first overlapping slot in plan order decides the result; later overlaps are not reported.
  for (const ProtocolPorts& entry : protocols) {
    for (std::size_t j = 0; j < entry.currentSlots.size(); ++j) {
      if (entry.kind == kind && j == index) continue;
      const PortSlot& other = entry.currentSlots[j];
      if (!other.overlaps(candidate)) continue;
      if (!entry.offered) return PortRefused{PortRefusal::system, std::string(notOfferedServiceName(entry.kind))};
      std::optional<int> swapPort;
      // A swap needs a real old port, a movable other slot, and an old port that was held on every
      // transport the other slot uses. Both slots are excluded because both leave their places.
      // The edited one must be listed first, since _freeFor ignores the fallback ports of the
      // first entry's kind.
      if (oldPort >= 1 && !other.fixed && carriesAllOf(current, other) &&
          _freeFor(other.moveTo(oldPort), {{kind, index}, {entry.kind, j}}, std::nullopt)) {
        swapPort = oldPort;
      }
      // This plan still has the edited slot at its old port, so the candidate is passed along to
      // keep the suggestion off the place it is about to take.
      const std::optional<int> movePort = other.fixed ? std::nullopt : suggest(entry.kind, j, candidate);
      return PortConflict{.fallback = false, .kind = entry.kind, .index = j, .swapPort = swapPort, .movePort = movePort};
    }
  }
  return PortFree{};
}

// Runs the ordinary check on a plan where the edited slot has already moved, so its old port
// counts as free and its new one as taken. Only the kind and index of the conflict are used.
PortCheck PortPlan::checkManual(ProtocolKind kind, std::size_t index, int port, const PortConflict& conflict,
                                int manualPort) const {
  return withSlotMoved(kind, index, port).check(conflict.kind, conflict.index, manualPort);
}

// The excluded slots are no obstacle, and the kind of the first one also has its fallback ports
// ignored. The optional extra slot is one the plan does not hold at that place yet.
bool PortPlan::_freeFor(const PortSlot& slot, const std::vector<SlotRef>& excluded,
                        const std::optional<PortSlot>& plus) const {
  if (_hiddenServiceAt(slot)) return false;
  const std::optional<ProtocolKind> skipped = excluded.empty() ? std::nullopt : std::optional(excluded.front().first);
  for (const ProtocolPorts& entry : protocols) {
    if (entry.kind != skipped && slot.carries(PortProto::udp)) {
      for (int d : entry.fallback) {
        if (slot.covers(d)) return false;
      }
    }
    for (std::size_t j = 0; j < entry.currentSlots.size(); ++j) {
      if (std::find(excluded.begin(), excluded.end(), SlotRef{entry.kind, j}) != excluded.end()) continue;
      if (entry.currentSlots[j].overlaps(slot)) return false;
    }
  }
  return !plus || !plus->overlaps(slot);
}

}  // namespace korvel::app
