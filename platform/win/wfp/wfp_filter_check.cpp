/*
 * Checks a filter's name, weight and conditions in that order and answers the code of the first
 * failure, or 0. A filter with several faults therefore reports just one of them.
 */
#include "platform/win/wfp/wfp_filter_check.h"

#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win {

namespace {

std::uint32_t checkCondition(const WfpCondition& condition, WfpLayer layer) {
  // Plain equality stays allowed for the flags field; only the reverse, a flags match on another
  // field, is refused here.
  if (condition.match == WfpMatch::flagsAllSet && condition.field != WfpField::flags) {
    return code(Win32Error::fwpMatchTypeMismatch);
  }
  const auto& value = condition.value;
  // Stays false for a field the switch does not list, which then ends as a type mismatch.
  bool typed = false;
  switch (condition.field) {
    case WfpField::ipRemotePort:
    case WfpField::ipLocalPort:
      typed = std::holds_alternative<std::uint16_t>(value);
      break;
    case WfpField::ipProtocol:
      typed = std::holds_alternative<std::uint8_t>(value);
      break;
    case WfpField::ipLocalInterface:
      typed = std::holds_alternative<InterfaceLuid>(value);
      break;
    case WfpField::flags:
      typed = std::holds_alternative<std::uint32_t>(value);
      break;
    case WfpField::aleAppId:
      typed = std::holds_alternative<WfpAppId>(value);
      break;
    case WfpField::ipRemoteAddress:
      if (isIpv6Layer(layer)) {
        // A masked value is settled here by its prefix length, and 128 itself is allowed. An IPv4
        // mask on this layer is not caught here and ends as a type mismatch.
        if (const auto* masked = std::get_if<WfpV6AddrMask>(&value)) {
          if (masked->prefixLength > 128) return code(Win32Error::fwpInvalidNetMask);
          return 0;
        }
        typed = std::holds_alternative<WfpV6Address>(value);
      } else {
        if (const auto* masked = std::get_if<WfpV4AddrMask>(&value)) {
          return contiguousWfpMask(masked->mask) ? 0 : code(Win32Error::fwpInvalidNetMask);
        }
        typed = std::holds_alternative<std::uint32_t>(value);
      }
      break;
  }
  return typed ? 0 : code(Win32Error::fwpTypeMismatch);
}

}  // namespace

bool contiguousWfpMask(std::uint32_t mask) {
  const std::uint32_t hostBits = ~mask;
  // Adding one to a run of low ones clears them all. 0xFFFF0000 leaves 0x0000FFFF, and with
  // 0x00010000 that gives 0. 0xFF00FF00 leaves 0x00FF00FF, and with 0x00FF0100 that gives
  // 0x00FF0000, so it is refused. A mask of 0 passes, as the sum wraps to 0.
  return (hostBits & (hostBits + 1)) == 0;
}

std::uint32_t checkWfpFilter(const WfpFilter& filter) {
  if (filter.displayName.empty()) return code(Win32Error::fwpNullDisplayName);
  if (filter.weight > 15) return code(Win32Error::fwpInvalidWeight);
  for (const auto& condition : filter.conditions) {
    if (const auto result = checkCondition(condition, filter.layer); result != 0) return result;
  }
  return 0;
}

}  // namespace korvel::platform::win
