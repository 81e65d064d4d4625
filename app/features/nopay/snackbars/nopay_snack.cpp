/*
 * Builds the test drive's messages as plain values: an id, a text key, the text's arguments and a
 * duration, with nothing translated or shown here. Builders that set no duration keep the struct's
 * four seconds. Wording variants of one message share its id, so a recorded id does not tell the
 * home wording from the near one.
 */
#include "app/features/nopay/snackbars/nopay_snack.h"

#include <utility>

#include "lib/time/civil_time.h"

namespace korvel::app {

using namespace std::chrono_literals;

namespace {

NopaySnack plain(const char* id, const char* key) { return {.id = id, .key = key}; }

}  // namespace

NopaySnack NopaySnack::pairConnected(bool home) {
  return plain("pair_connected", home ? "nopay.a.snack_pair" : "nopay.a.snack_pair_near");
}

// With "Finland", true and "Japan" this gives the "_other" key, both arguments and seven seconds;
// without a wanted country the shorter text stays four seconds and no "wanted" argument is set.
NopaySnack NopaySnack::pairFailedSingle(std::string country, bool home, std::optional<std::string> wanted) {
  NopaySnack snack{.id = "pair_failed_single"};
  snack.args.set("country", std::move(country));
  if (wanted) {
    snack.key = home ? "nopay.a2c.snack_entry_failed_other" : "nopay.a2c.snack_entry_failed_other_near";
    snack.args.set("wanted", std::move(*wanted));
    snack.duration = 7s;
  } else {
    snack.key = home ? "nopay.a2c.snack_entry_failed" : "nopay.a2c.snack_entry_failed_near";
  }
  return snack;
}

NopaySnack NopaySnack::exitChanged(std::string country, std::string wanted) {
  NopaySnack snack{.id = "exit_changed", .key = "nopay.a2c.snack_exit_changed", .duration = 7s};
  snack.args.set("wanted", std::move(wanted)).set("country", std::move(country));
  return snack;
}

NopaySnack NopaySnack::keepFailed() { return plain("keep_failed", "nopay.a.snack_keep_failed"); }

NopaySnack NopaySnack::keepBusy() { return plain("keep_busy", "nopay.a.snack_keep_busy"); }

NopaySnack NopaySnack::permissionDenied() { return plain("permission_denied", "nopay.a.snack_permission"); }

// A missing time is shown as "00:00", the same as no seconds left.
NopaySnack NopaySnack::restored(std::optional<std::int64_t> secondsLeft) {
  NopaySnack snack = plain("restored", "nopay.a.snack_restored");
  snack.args.set("time", clockText(secondsLeft.value_or(0)));
  return snack;
}

NopaySnack NopaySnack::ownService() {
  return {.id = "own_service",
          .key = "nopay.a.snack_own_service",
          .duration = 10s,
          .actionKey = "nopay.a.snack_own_service_turn_on"};
}

// 65 gives 65 / 60 = 1 and 65 % 60 = 5, so "01:05". Two digits are a minimum and minutes never
// roll into hours: 6000 gives "100:00". Negative input is raised to zero first, as its remainder
// would be negative too.
std::string NopaySnack::clockText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  std::string out;
  time::appendZeroPadded(out, seconds / 60, 2);
  out += ':';
  time::appendZeroPadded(out, seconds % 60, 2);
  return out;
}

}  // namespace korvel::app
