#pragma once

// The expiry reading of a service: whether its paid period is over, whether it is in its
// grace period, the end date to show and the days left to it.
//
// Every service date is billing time: the wall clock of UTC+3, without daylight saving, and
// days are counted on that calendar. A billing wall-clock reading is carried as a UTC value
// holding the same fields; subtracting 3 hours gives the true moment.
//
//   std::optional<VpnExpiry> e = vpnExpiry(*service, clock.wallNow());
//   if (e && e->daysLeft <= 3 && !e->autoRenews) ...   // about to run out

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/billing_time.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct VpnExpiry {
  // The paid period is over, but access continues until the access-until moment.
  bool inGrace = false;
  // The end date to show, a billing date held as midnight UTC: the access date while in
  // grace, else the paid-until date.
  time::MicroTime endDate;
  // Whole days from today's billing date to endDate; negative once it has passed.
  int daysLeft = 0;
  // The service's access has ended.
  bool expired = false;
  bool autoRenews = false;

  friend bool operator==(const VpnExpiry&, const VpnExpiry&) = default;
};

// A service date read as billing wall clock.
struct BillingWall {
  // The billing wall-clock fields, held in a UTC value; fractions of seconds dropped.
  time::MicroTime wall;
  // The text named its zone (a trailing Z or an offset).
  bool zoned = false;
};

// "paid_until" when it is not blank, else "date_renews"; untrimmed.
const std::string& vpnPaidUntilRaw(const ActiveService& service);

// None for a blank or unreadable text.
std::optional<BillingWall> vpnBillingWall(const std::string& text);

// The moment the paid period ends for the service itself: 3 days after the paid-until moment
// for automatic billing; for manual billing the end of the paid-until billing day, or the
// paid-until moment itself when that is later (an unzoned text counts its fields as UTC).
time::MicroTime vpnOwnEnd(const BillingWall& paidUntil, bool manualBilling);

// None when the service has no readable paid-until or renewal date.
std::optional<VpnExpiry> vpnExpiry(const ActiveService& service, time::MicroTime now);

}  // namespace korvel::app
