// The free tier's interface policy as the purchase screens read its automatic promo code.

#include <gtest/gtest.h>

#include "app/models/free_tier/free_upsell.h"
#include "lib/json/json.h"

namespace korvel::app {
namespace {

// Just a real false switches the automatic code off; the text "false" leaves it on. A code sent as
// text is trimmed but keeps its case, and an empty one is kept, not replaced by the built-in code.
// A number, or a policy that is not an object, leaves the built-in code.
TEST(FreeUIPolicyTest, TheAutomaticPromoCodeIsOnWithTheBuiltInCodeUnlessThePolicySaysOtherwise) {
  struct Case {
    json::Json policy;
    bool enabled;
    const char* code;
  } cases[] = {
      {json::Json::object(), true, FreeUIPolicy::kBuiltInAutoPromoCode},
      {{{"auto_year25_enabled", false}}, false, FreeUIPolicy::kBuiltInAutoPromoCode},
      {{{"auto_year25_enabled", "false"}}, true, FreeUIPolicy::kBuiltInAutoPromoCode},
      {{{"auto_promo_code", "  renew25 "}}, true, "renew25"},
      {{{"auto_promo_code", ""}}, true, ""},
      {{{"auto_promo_code", 25}}, true, FreeUIPolicy::kBuiltInAutoPromoCode},
      {json::Json("not a policy"), true, FreeUIPolicy::kBuiltInAutoPromoCode},
  };
  for (const Case& c : cases) {
    const FreeUIPolicy policy = FreeUIPolicy::fromJson(c.policy);
    // The dumped policy tells which row of the table failed.
    EXPECT_EQ(policy.autoPromoEnabled, c.enabled) << c.policy.dump();
    EXPECT_EQ(policy.autoPromoCode, c.code) << c.policy.dump();
  }
}

}  // namespace
}  // namespace korvel::app
