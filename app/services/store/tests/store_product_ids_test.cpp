#include "app/services/store/store_product_ids.h"

#include <gtest/gtest.h>

#include "app/services/store/store_verification_observation.h"

namespace korvel::app {
namespace {

TEST(StoreProductIdsTest, OnlyWholeSharedIdsOfTheFourTermsAndTiersTwoToTwentyAreShared) {
  struct Case {
    const char* id;
    bool shared;
  };
  const Case cases[] = {
      {"app.korvelvpn.shared.purchase.month", true},     {"app.korvelvpn.shared.sub.3months", true},
      {"app.korvelvpn.shared.sub.trial.12months", true}, {"app.korvelvpn.shared.p.q2.6months", true},
      {"app.korvelvpn.shared.sub.q20.12months", true},   {"app.korvelvpn.shared.p.q1.month", false},
      {"app.korvelvpn.shared.sub.q21.month", false},     {"app.korvelvpn.shared.sub.2months", false},
      {"app.korvelvpn.subscription.month", false},       {"x.app.korvelvpn.shared.sub.month", false},
      {"app.korvelvpn.shared.sub.month.x", false},       {"APP.KORVELVPN.SHARED.SUB.MONTH", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSharedStoreProductId(c.id), c.shared) << c.id;
}

TEST(StoreProductIdsTest, AVerificationObservationNamesItsStageAndLeavesOutWhatIsUnknown) {
  const StoreVerificationObservation known{.statusCode = 200, .response = {{"ok", true}}, .code = "verified", .transport = "https"};
  EXPECT_EQ(known.props(StoreVerificationStage::recovery),
            (json::Json{{"verification_stage", "recovery"},
                        {"verification_http_status", 200},
                        {"verification_response", {{"ok", true}}},
                        {"verification_code", "verified"},
                        {"verification_transport", "https"}}));
  const StoreVerificationObservation unknown{.transport = "offline"};
  EXPECT_EQ(unknown.props(StoreVerificationStage::checkout),
            (json::Json{{"verification_stage", "checkout"}, {"verification_response", nullptr}, {"verification_transport", "offline"}}));
}

}  // namespace
}  // namespace korvel::app
