#include "native/draxo/engine/settings.h"

namespace korvel::core::engine {
namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ',';
    out += item;
  }
  return out;
}

}  // namespace

std::string Settings::Describe() const {
  std::string out = "carriers=" + joined(Carriers);
  if (!TunnelIPv6.empty()) out += " tunnel6=" + TunnelIPv6;
  if (MTU > 0) out += " mtu=" + std::to_string(MTU);
  if (!DNS.empty()) out += " dns=" + joined(DNS);
  if (LUID != 0) out += " luid=" + std::to_string(LUID);
  return out;
}

}  // namespace korvel::core::engine
