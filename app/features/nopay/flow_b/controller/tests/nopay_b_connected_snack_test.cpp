// Which message follows flow B's connect, by the route that came up and the quiz's plan.

#include <gtest/gtest.h>

#include <vector>

#include "app/features/nopay/flow_b/controller/nopay_b_connected_snack.h"

namespace korvel::app {
namespace {

using Kind = NopayBConnectedSnack::Kind;

// With the defaults a plan names no country, so no exit can count as changed: plan(false) asks for
// a single route anywhere.
NopayPickPlan plan(bool pair, std::optional<std::string> country = std::nullopt, std::string name = "") {
  return NopayPickPlan{.pairFirst = pair, .wantedCountry = std::move(country), .display = std::move(name)};
}

TEST(NopayBConnectedSnackTest, FollowsTheRouteAndWhatThePlanAskedFor) {
  // The exit's code is lower case while most plans use upper case, so the "as asked" rows pass
  // only if both sides are brought to one case before comparing.
  const NopayPlace germany{.country = "de", .countryName = "Germany"};
  struct Case {
    const char* name;
    std::optional<NopayPickPlan> plan;
    NopayPlace exit;
    bool pair;
    // Compared as a whole through the defaulted equality, so a row also fails on a wrong country
    // or on a wanted name that should be absent.
    NopayBConnectedSnack want;
  };
  // In the second row "fi" becomes "FI" and differs from "DE", and the wanted pair is missing, so
  // the result is pairFailedSingle with Finland as the wanted name. The same plan country with a
  // pair up gives exitChanged instead, as the "pair, other exit" row shows.
  const std::vector<Case> cases = {
      {"single, pair asked, same exit", plan(true, "DE", "Germany"), germany, false,
       {Kind::pairFailedSingle, "Germany", std::nullopt}},
      {"single, pair asked, other exit", plan(true, "fi", "Finland"), germany, false,
       {Kind::pairFailedSingle, "Germany", "Finland"}},
      {"single, other exit", plan(false, "FI", "Finland"), germany, false, {Kind::exitChanged, "Germany", "Finland"}},
      {"single as asked", plan(false, "DE", "Germany"), germany, false, {Kind::none, "Germany", std::nullopt}},
      {"single, no plan", std::nullopt, germany, false, {Kind::none, "Germany", std::nullopt}},
      {"pair nobody asked for", plan(false), germany, true, {Kind::pairConnected, "Germany", std::nullopt}},
      {"pair without a plan", std::nullopt, germany, true, {Kind::pairConnected, "Germany", std::nullopt}},
      {"pair, other exit", plan(true, "FI", "Finland"), germany, true, {Kind::exitChanged, "Germany", "Finland"}},
      {"pair as asked", plan(true, "DE", "Germany"), germany, true, {Kind::none, "Germany", std::nullopt}},
      // A wanted country without a name, or an exit without a code, is no change to tell.
      {"wanted without a name", plan(false, "FI"), germany, false, {Kind::none, "Germany", std::nullopt}},
      {"exit without a code", plan(false, "FI", "Finland"), NopayPlace{.countryName = "Somewhere"}, false,
       {Kind::none, "Somewhere", std::nullopt}},
  };
  for (const Case& c : cases) {
    // Names the failing row, which the shared expectation line could not tell apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopayBConnectedSnack(c.plan, c.exit, c.pair), c.want);
  }
}

}  // namespace
}  // namespace korvel::app
