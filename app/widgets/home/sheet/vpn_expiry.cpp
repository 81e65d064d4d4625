/*
 * Works out a service's end date, days left, grace and expiry from its raw date texts. vpnExpiry
 * picks a text with vpnPaidUntilRaw, parses it through vpnBillingWall and, unless there is an
 * access date, takes the end from vpnOwnEnd. Calendar steps work on the billing wall clock while
 * comparisons with now work on moments, so the two kinds of value must not be mixed. Nothing about
 * a service is kept between calls, and the caller supplies now.
 */
#include "app/widgets/home/sheet/vpn_expiry.h"

#include <chrono>
#include <regex>

#include "app/localization/catalog_names.h"
#include "lib/text/trim.h"
#include "lib/time/civil_time.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

using std::chrono::floor;
using Days = std::chrono::days;

time::MicroTime dateOf(time::MicroTime wall) { return floor<Days>(wall); }

// Both ends are cut to their date first, so 23:59 to 00:01 the next day counts as 1 although only
// two minutes pass.
int daysBetween(time::MicroTime from, time::MicroTime to) {
  return static_cast<int>(std::chrono::duration_cast<Days>(dateOf(to) - dateOf(from)).count());
}

bool endsWithOffset(const std::string& text) {
  static const std::regex offset(R"([+-]\d\d:?\d\d$)");
  return std::regex_search(text, offset);
}

}  // namespace

const std::string& vpnPaidUntilRaw(const ActiveService& service) {
  return text::isBlank(text::trimUnicodeSpace(service.paidUntil())) ? service.dateRenews() : service.paidUntil();
}

std::optional<BillingWall> vpnBillingWall(const std::string& raw) {
  std::string text(text::trimUnicodeSpace(raw));
  if (text.empty()) return std::nullopt;
  // Only the first blank becomes the separator: "2024-05-10 12:00:00" is parsed as
  // "2024-05-10T12:00:00".
  if (text.find('T') == std::string::npos) {
    const std::size_t blank = text.find_first_of(" \t");
    if (blank != std::string::npos) text[blank] = 'T';
  }
  const std::optional<time::MicroTime> parsed = time::parseIso8601(text);
  if (!parsed) return std::nullopt;
  const bool zoned = text.back() == 'Z' || text.back() == 'z' || endsWithOffset(text);
  if (zoned) return BillingWall{.wall = floor<std::chrono::seconds>(*parsed) + kBillingUtcOffset, .zoned = true};
  // Read without a zone, the value already holds the wall-clock fields.
  return BillingWall{.wall = floor<std::chrono::seconds>(*parsed), .zoned = false};
}

time::MicroTime vpnOwnEnd(const BillingWall& paidUntil, bool manualBilling) {
  const time::MicroTime moment = paidUntil.wall - kBillingUtcOffset;
  if (!manualBilling) return moment + std::chrono::seconds(259200);
  // For a wall clock of 10 May 15:00 this is 11 May 00:00 less 3 hours, so 10 May 21:00 UTC. A
  // zoned moment falls before it, while an unzoned 22:30 is taken as 22:30 UTC and wins.
  const time::MicroTime endOfDay = dateOf(paidUntil.wall) + Days(1) - kBillingUtcOffset;
  const time::MicroTime candidate = paidUntil.zoned ? moment : paidUntil.wall;
  return candidate > endOfDay ? candidate : endOfDay;
}

std::optional<VpnExpiry> vpnExpiry(const ActiveService& service, time::MicroTime now) {
  const std::optional<BillingWall> paid = vpnBillingWall(vpnPaidUntilRaw(service));
  if (!paid) return std::nullopt;
  const time::MicroTime today = dateOf(now + kBillingUtcOffset);
  const time::MicroTime paidDate = dateOf(paid->wall);
  const int days = daysBetween(today, paidDate);
  const time::MicroTime paidMoment = paid->wall - kBillingUtcOffset;
  const std::string mode = lowerCasedName(text::trimUnicodeSpace(service.billingMode()));
  // A blank mode counts as manual, which also turns autoRenews off whatever the service says.
  const bool manual = mode.empty() || mode == "manual";
  VpnExpiry out{.endDate = paidDate, .daysLeft = days, .autoRenews = manual ? false : service.autoRenew()};

  const std::optional<BillingWall> access = vpnBillingWall(service.accessUntil());
  if (!access) {
    out.expired = now >= vpnOwnEnd(*paid, manual);
    return out;
  }
  const time::MicroTime accessMoment = access->wall - kBillingUtcOffset;
  // Access that ends at a billing midnight shows the day before as its last day.
  const time::MicroTime accessDate = dateOf(access->wall - std::chrono::seconds(1));
  // With an access date, automatic billing enters grace at the paid-until moment itself; the 3
  // extra days apply only without one.
  const time::MicroTime paidEnd = manual ? vpnOwnEnd(*paid, true) : paidMoment;
  out.inGrace = now >= paidEnd && now < accessMoment;
  out.expired = now >= accessMoment;
  if (out.inGrace) {
    out.endDate = accessDate;
    out.daysLeft = daysBetween(today, accessDate);
  }
  return out;
}

}  // namespace korvel::app
