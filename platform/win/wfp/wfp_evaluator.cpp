/*
 * Decides one connection against a list of filters. Each filter is first tested for its layer and
 * conditions; of those that match, the heaviest supplies the verdict, and a block beats a permit
 * of the same weight. Conditions are compared by the exact type their value holds, so a value of
 * the wrong type simply fails to match. Nothing is kept between calls.
 */
#include "platform/win/wfp/wfp_evaluator.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/win/files/path_text.h"

namespace korvel::platform::win {

namespace {

std::uint32_t hostOrderV4(const toolkit::io::net::IpAddress& address) {
  const auto& b = address.bytes();
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Compares byte by byte, the last one perhaps in part. For a length of 10 the masks are 0xFF and
// then 0xC0, so fe80:: and febf:: match. A length of 0 matches every address, and the loop ends
// after 16 bytes whatever the length.
bool prefixMatches(const WfpV6Address& address, const WfpV6Address& prefix, unsigned length) {
  for (unsigned i = 0; i < 16 && length > 0; ++i) {
    const unsigned bits = std::min(length, 8u);
    const auto mask = static_cast<std::uint8_t>(0xFFu << (8 - bits));
    if ((address[i] & mask) != (prefix[i] & mask)) return false;
    length -= bits;
  }
  return true;
}

bool addressMatches(const WfpValue& value, const toolkit::io::net::IpAddress& remote) {
  if (remote.isV4()) {
    const std::uint32_t address = hostOrderV4(remote);
    if (const auto* exact = std::get_if<std::uint32_t>(&value)) return address == *exact;
    if (const auto* masked = std::get_if<WfpV4AddrMask>(&value)) {
      // Both sides are masked, so host bits left in the filter's address make no difference.
      return (address & masked->mask) == (masked->address & masked->mask);
    }
    return false;
  }
  WfpV6Address address{};
  std::copy(remote.bytes().begin(), remote.bytes().end(), address.begin());
  if (const auto* exact = std::get_if<WfpV6Address>(&value)) return address == *exact;
  if (const auto* masked = std::get_if<WfpV6AddrMask>(&value)) {
    return prefixMatches(address, masked->address, masked->prefixLength);
  }
  return false;
}

// A value of another type is unequal, not converted: 53 held in 8 bits does not equal port 53.
template <class T>
bool equals(const WfpValue& value, const T& actual) {
  const auto* wanted = std::get_if<T>(&value);
  return wanted && *wanted == actual;
}

bool conditionMatches(const WfpCondition& condition, const WfpConnection& connection) {
  switch (condition.field) {
    case WfpField::ipRemotePort:
      return equals(condition.value, connection.remotePort);
    case WfpField::ipLocalPort:
      return equals(condition.value, connection.localPort);
    case WfpField::ipProtocol:
      return equals(condition.value, connection.ipProtocol);
    case WfpField::ipLocalInterface:
      return equals(condition.value, connection.localInterface);
    case WfpField::flags: {
      const std::uint32_t flags = connection.loopback ? kWfpConditionFlagIsLoopback : 0;
      const auto* wanted = std::get_if<std::uint32_t>(&condition.value);
      if (!wanted) return false;
      // Loopback is the one flag a connection can carry here. The match type is read for this
      // field alone; all others are compared for equality.
      return condition.match == WfpMatch::flagsAllSet ? (flags & *wanted) == *wanted : flags == *wanted;
    }
    case WfpField::aleAppId:
      // The test for an empty path comes first, so a connection without a program meets no
      // application id condition, whatever id an empty path would give.
      return !connection.appPath.empty() && equals(condition.value, wfpAppIdForPath(connection.appPath));
    case WfpField::ipRemoteAddress:
      // The two sides differ exactly when the address and the layer are of the same IP version.
      return connection.remoteAddress.isV4() != isIpv6Layer(connection.layer) &&
             addressMatches(condition.value, connection.remoteAddress);
  }
  return false;
}

}  // namespace

WfpAppId wfpAppIdForPath(std::string_view path) { return WfpAppId{pathKey(path)}; }

bool wfpFilterMatches(const WfpFilter& filter, const WfpConnection& connection) {
  if (filter.layer != connection.layer) return false;
  // Per field: does any of its conditions hold.
  std::map<WfpField, bool> fields;
  for (const auto& condition : filter.conditions) {
    // The lookup adds the field as unmet before its condition is tested, so a field whose
    // conditions all fail is still counted below. A filter without conditions leaves the map empty
    // and therefore matches.
    bool& met = fields[condition.field];
    met = met || conditionMatches(condition, connection);
  }
  return std::all_of(fields.begin(), fields.end(), [](const auto& field) { return field.second; });
}

WfpVerdict evaluateFilters(std::span<const WfpActiveFilter> filters, const WfpConnection& connection) {
  const WfpActiveFilter* winner = nullptr;
  for (const auto& candidate : filters) {
    if (!wfpFilterMatches(candidate.filter, connection)) continue;
    if (!winner) {
      winner = &candidate;
      continue;
    }
    const auto& best = winner->filter;
    const auto& next = candidate.filter;
    const bool heavier = next.weight > best.weight;
    const bool blocksAtSameWeight =
        next.weight == best.weight && next.action == WfpAction::block && best.action == WfpAction::permit;
    // Among equals in both weight and action the earlier filter stays, so the order of the list
    // settles which name and id are reported, but not the action.
    if (heavier || blocksAtSameWeight) winner = &candidate;
  }
  if (!winner) return WfpVerdict{};
  return WfpVerdict{winner->filter.action, winner->id, winner->filter.displayName};
}

}  // namespace korvel::platform::win
