#include "app/features/free_tier/free_vpn_error.h"

#include <array>

namespace korvel::app {

namespace {

constexpr std::array<std::string_view, 5> kKnownReasons{
    "free_period_expired", "free_unavailable", "free_clients_limit", "free_region_unavailable", "free_paused",
};

}  // namespace

bool FreeVpnError::isKnownReason(std::string_view reason) {
  for (std::string_view known : kKnownReasons) {
    if (known == reason) return true;
  }
  return false;
}

std::string FreeVpnError::describeBlocked(const FreeVpnCapabilities& capabilities,
                                          const toolkit::l10n::Localizations& texts) {
  if (!capabilities.blockedReason || capabilities.blockedReason->empty()) return texts.tr(kUnavailableKey);
  const std::string& reason = *capabilities.blockedReason;
  if (isKnownReason(reason)) return texts.tr("free_error_" + reason);
  const auto& messages = capabilities.blockedMessages;
  if (auto it = messages.find(texts.languageCode()); it != messages.end() && !it->second.empty()) return it->second;
  if (auto it = messages.find(""); it != messages.end() && !it->second.empty()) return it->second;
  return texts.tr(kUnavailableKey);
}

}  // namespace korvel::app
