/*
 * Turns share records into card texts and keeps no state. For given shares, a limit is first
 * brought to one form, dropped when it carries no rate, and then formatted. Received shares skip
 * that filter, so their limit entries all become lines. Service names fall back step by step to a
 * number built from the id.
 */
#include "app/pages/settings/sharing/state/sharing_texts.h"

#include <chrono>

#include "app/utils/dates/service_dates.h"
#include "app/widgets/speed_limit/speed_limit_texts.h"
#include "platform/toolkit/l10n/date_skeleton.h"

namespace korvel::app::sharing_texts {

namespace {

std::string vpnNumber(const std::string& serviceId) { return "VPN #" + serviceId; }

SpeedLimit asLimit(const SpeedLimitValue& value) {
  return SpeedLimit{.mode = SpeedLimitMode::limit, .downloadKbps = value.downloadKbps, .uploadKbps = value.uploadKbps};
}

// One direction is enough: an upload rate of 3000 without a download rate counts as a speed.
bool hasSpeed(const SpeedLimit& limit) {
  return limit.mode == SpeedLimitMode::limit && (limit.downloadKbps || limit.uploadKbps);
}

}  // namespace

std::string scopeLabel(const toolkit::l10n::Localizations& texts, ShareScope scope, const std::string& location) {
  if (scope == ShareScope::account) return texts.tr("sharing_scope_account_label");
  return texts.tr("sharing_scope_service_label", {{"location", location.empty() ? std::string(kDash) : location}});
}

std::string remainingText(const toolkit::l10n::Localizations& texts, const std::optional<time::MicroTime>& at,
                          time::MicroTime now) {
  if (!at) return kDash;
  const auto left = *at - now;
  // Only a moment already past gives "0"; a time equal to now goes on and reads as 0 minutes.
  if (left < left.zero()) return "0";
  // The cast drops the remainder: 5 h 59 min reads as 5 hours, while 59 min 30 s gives 0 hours
  // here and then 59 minutes.
  const auto hours = std::chrono::duration_cast<std::chrono::hours>(left).count();
  if (hours < 1) {
    return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(left).count()) + " " +
           texts.tr("sharing_minutes_short");
  }
  return std::to_string(hours) + " " + texts.tr("sharing_hours_short");
}

std::string shareWhen(const toolkit::l10n::Localizations& texts, time::MicroTime at) {
  const std::string& language = texts.languageCode();
  return toolkit::l10n::formatDateSkeleton(at, language, "MMMd") + ", " + toolkit::l10n::formatDateSkeleton(at, language, "Hm");
}

std::optional<time::MicroTime> shareDate(std::string_view text) { return parseServiceDate(text); }

std::string outgoingServiceName(const std::string& serviceId, const OutgoingShare& share, const ActiveServiceList& owned) {
  for (const ActiveServicePtr& service : owned) {
    if (service && service->id() == serviceId) {
      if (!service->location().empty()) return service->location();
      // The service was found but has no location, so the search stops and the share's own record
      // is tried next.
      break;
    }
  }
  if (share.service.id == serviceId && !share.service.location.empty()) return share.service.location;
  return vpnNumber(serviceId);
}

std::optional<SpeedLimit> outgoingSpeedLimitFor(const OutgoingShare& share, const std::optional<std::string>& serviceId) {
  if (!share.speedLimits) {
    if (!share.speedLimit) return std::nullopt;
    return asLimit(*share.speedLimit);
  }
  const auto it = share.speedLimits->find(serviceId.value_or(""));
  // Not the same as the empty result above: here the share does keep limits per service, and this
  // service has none.
  if (it == share.speedLimits->end()) return SpeedLimit{.mode = SpeedLimitMode::unlimited};
  return asLimit(it->second);
}

std::vector<KeyedText> outgoingSpeedBadges(const toolkit::l10n::Localizations& texts, const OutgoingShare& share,
                                           const std::optional<std::string>& limitService, const ActiveServiceList& owned) {
  std::vector<KeyedText> badges;
  const std::string prefix = "sharing-speed-badge-" + std::to_string(share.id);
  // Badges of the map carry the service id in their key to stay distinct, while the single badge
  // further down uses the bare prefix. Share 7 with a limited service 501 gives
  // "sharing-speed-badge-7-501".
  if (!limitService && share.speedLimits) {
    for (const auto& [serviceId, value] : *share.speedLimits) {
      if (!hasSpeed(asLimit(value))) continue;
      badges.push_back({prefix + "-" + serviceId, outgoingServiceName(serviceId, share, owned) + " \u00B7 " +
                                                      speedLimitValueText(texts, value.downloadKbps, value.uploadKbps)});
    }
    return badges;
  }
  const std::optional<SpeedLimit> limit = outgoingSpeedLimitFor(share, limitService);
  // An unlimited service gets no badge, and neither does a limit without a rate.
  if (!limit || !hasSpeed(*limit)) return badges;
  badges.push_back({prefix, speedLimitSummary(texts, *limit)});
  return badges;
}

std::string incomingServiceName(const IncomingShare& share, const std::string& serviceId) {
  for (const SharedServiceRef& service : share.services) {
    if (service.id == serviceId) {
      if (!service.location.empty()) return service.location;
      // A listed service without a location falls through to the number.
      break;
    }
  }
  return vpnNumber(serviceId);
}

std::vector<KeyedText> incomingSpeedLines(const toolkit::l10n::Localizations& texts, const IncomingShare& share) {
  std::vector<KeyedText> lines;
  const std::string prefix = "sharing-incoming-speed-" + std::to_string(share.id);
  // A limit for the whole share gives one line under the bare prefix, without a service name.
  if (!share.speedLimits) {
    if (!share.speedLimit) return lines;
    lines.push_back({prefix, texts.tr("speed_limit_owner_limited",
                                      {{"value", speedLimitValueText(texts, share.speedLimit->downloadKbps,
                                                                     share.speedLimit->uploadKbps)}})});
    return lines;
  }
  for (const auto& [serviceId, value] : *share.speedLimits) {
    std::string text =
        texts.tr("speed_limit_owner_limited", {{"value", speedLimitValueText(texts, value.downloadKbps, value.uploadKbps)}});
    // The number of services decides, not the number of limits: a share of two services with one
    // limited still names it, since the line could otherwise mean either.
    if (share.services.size() > 1) text = incomingServiceName(share, serviceId) + ": " + text;
    lines.push_back({prefix + "-" + serviceId, std::move(text)});
  }
  return lines;
}

}  // namespace korvel::app::sharing_texts
