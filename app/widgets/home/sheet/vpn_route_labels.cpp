/*
 * Turns one route into the finished strings and tags that the sheet's widgets show. The
 * constructor works everything out once: the paid-until text and its expiry tag first, then the
 * payment, trial and split tags, then the badge and the address. The order in which tags are
 * pushed is the order in which they are shown. The methods afterwards just read or join the stored
 * values, so another language or a later `now` needs a new object.
 */
#include "app/widgets/home/sheet/vpn_route_labels.h"

#include <algorithm>

#include "app/localization/catalog_names.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/home/sheet/vpn_expiry.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

using Args = toolkit::l10n::Args;

std::string trimmed(std::string_view text) { return std::string(text::trimUnicodeSpace(text)); }

VpnTag expiringTag(const toolkit::l10n::Localizations& texts, int daysLeft) {
  // Zero and negative counts both read as "today": the grace branch passes its count without a
  // lower bound.
  return {.code = "expiring",
          .text = daysLeft <= 0 ? texts.tr("vpn_sheet_expires_today")
                                : texts.tr("vpn_sheet_expires_in", Args::positional({std::to_string(daysLeft)})),
          .color = VpnRouteLabels::kExpiringColor};
}

}  // namespace

VpnRouteLabels::VpnRouteLabels(VpnRoute route, const toolkit::l10n::Localizations& texts, time::MicroTime now)
    : _route(std::move(route)) {
  const ActiveService& service = *_route.service;
  const std::string locale = serviceDateLocale(texts);
  _exit = vpnPlaceOf(service, texts);

  std::optional<VpnTag> expiryTag;
  std::string until;
  if (service.isExternal()) {
    until = texts.tr("external_server_billing");
  } else {
    const std::string& raw = vpnPaidUntilRaw(service);
    const std::optional<time::MicroTime> paidAt = parseServiceDate(raw);
    until = trimmed(paidUntilLabel(raw, locale, texts));
    const std::optional<VpnExpiry> expiry = vpnExpiry(service, now);
    // The order of these tests matters. A guest's text comes from the renewal date and gets no
    // expiry tag, and a lifetime date must be caught before the expiry is looked at.
    if (service.isGuest()) {
      until = trimmed(paidUntilLabel(service.dateRenews(), locale, texts));
    } else if (paidAt && isForeverDate(paidAt)) {
      // A lifetime service: "service_forever", never an expiry.
    } else if (paidAt && expiry && expiry->inGrace) {
      until =
          texts.tr("vpn_sheet_until", Args::positional({formatServiceDate(expiry->endDate, locale, DateFields::utc)}));
      // In grace the end date replaces the paid date. A service that renews by itself and has no
      // billing issue shows that date without a tag.
      if (!expiry->autoRenews || !service.billingIssue().empty()) expiryTag = expiringTag(texts, expiry->daysLeft);
    } else if (!paidAt || !expiry) {
      // The text as read.
    } else if (expiry->expired) {
      until = texts.tr("vpn_sheet_expired_on", Args::positional({until}));
      expiryTag = VpnTag{.code = "expired", .text = texts.tr("vpn_sheet_expired"), .color = kExpiredColor};
    } else {
      until = texts.tr("vpn_sheet_until", Args::positional({until}));
      // With 3 days left the tag appears, with 4 it does not; free and self-renewing services show
      // the date alone.
      if (expiry->daysLeft >= 0 && expiry->daysLeft <= 3 && !service.isFree() && !expiry->autoRenews) {
        expiryTag = expiringTag(texts, expiry->daysLeft);
      }
    }
  }
  if (!until.empty()) _until = until;

  if (expiryTag) _tags.push_back(*expiryTag);
  if (!service.isGuest() && !service.billingIssue().empty()) {
    _tags.push_back({.code = "payment", .text = texts.tr("vpn_sheet_payment_issue"), .color = kPaymentColor});
  }
  if (!service.isGuest()) {
    const std::optional<time::MicroTime> trialEnd = parseServiceDate(service.trialUntil());
    // A trial that ends exactly at `now` counts as over.
    if (trialEnd && *trialEnd > now) {
      _tags.push_back({.code = "trial",
                       .text = texts.tr("vpn_sheet_trial", Args::positional({formatServiceDate(*trialEnd, locale)})),
                       .color = kTrialColor});
    }
  }
  if (service.splitTunneling() || service.isRuAutoPairEntry() || _route.splitExits) {
    _tags.push_back({.code = "split", .text = texts.tr("split_tunneling_chip"), .color = kSplitColor});
  }
  _tierBadge = serviceTierMark(service);
  if (!service.isFree()) {
    const std::string ip = trimmed(service.ipv4());
    if (!ip.empty()) {
      _exitIp = ip;
      _ipText = texts.tr("vpn_sheet_ip", Args::positional({ip}));
    }
  }
  _label = _exit.badge;
}

bool VpnRouteLabels::hasTag(std::string_view code) const {
  return std::any_of(_tags.begin(), _tags.end(), [&](const VpnTag& tag) { return tag.code == code; });
}

std::string VpnRouteLabels::haystack() const {
  std::string joined = _exit.name;
  if (_exit.city) joined += " " + *_exit.city;
  if (_exit.badge) joined += " " + *_exit.badge;
  return lowerCasedName(joined);
}

std::optional<std::string> VpnRouteLabels::ipText() const {
  if (!_exitIp) return std::nullopt;
  return _ipText;
}

std::vector<std::string> VpnRouteLabels::meta(VpnMetaOptions options) const {
  std::vector<std::string> out;
  // Trimming serves the blank test alone; the text goes out as stored.
  const auto add = [&](const std::optional<std::string>& text) {
    if (text && !text::isBlank(text::trimUnicodeSpace(*text))) out.push_back(*text);
  };
  if (options.ip) add(ipText());
  add(_until);
  if (options.withLabel) add(_label);
  return out;
}

}  // namespace korvel::app
