/*
 * Pins the exact serialized text of the intent body at both extremes, with no options and with
 * every option filled, so an added, reordered or empty key fails the test.
 */
#include <gtest/gtest.h>

#include "app/services/split_intent/split_intent.h"

namespace korvel::app {
namespace {

TEST(SplitIntentBody, CarriesOnlyWhatWasGivenInItsOrder) {
  EXPECT_EQ(splitIntentBody(false, {}).dump(), R"({"home_direct":false})") << "no rules key for an empty list";

  SplitIntentOptions full;
  full.entryServiceId = "svc-1";
  full.entryPackageId = "pkg-1";
  full.exitServiceId = "svc-2";
  full.exitPackageId = "pkg-2";
  full.nopayCarryover = NopayCarryoverSession({{"X-Nopay-Session", "s-1"}});
  // DE has no exit, so its entry holds just the country. For FR the service id is written first,
  // although the struct declares the package id first.
  full.rules = {{.country = "DE"}, {.country = "FR", .exitPackageId = "pkg-3", .exitServiceId = "svc-3"}};
  EXPECT_EQ(splitIntentBody(true, full).dump(),
            R"({"home_direct":true,"origin":"nopay_carryover","entry_service_id":"svc-1","entry_package_id":"pkg-1",)"
            R"("exit_service_id":"svc-2","exit_package_id":"pkg-2","rules":[{"country":"DE"},)"
            R"({"country":"FR","exit_service_id":"svc-3","exit_package_id":"pkg-3"}]})");
}

}  // namespace
}  // namespace korvel::app
