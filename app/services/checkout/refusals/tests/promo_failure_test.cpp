// The text of a promo refusal: each promo code is its own text, only "error_code" counts.

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parsed(const char* text) { return *json::readBounded(text, 4096); }

TEST(PromoFailureTest, PromoFailureReadsOnlyTheErrorCode) {
  struct Case {
    const char* body;
    const char* key;
  };
  const Case cases[] = {
      {R"({"error_code": "promo_expired"})", "promo_expired"},
      {R"({"error_code": "promo_method_unsupported"})", "promo_method_unsupported"},
      {R"({"code": "promo_expired"})", "promo_unavailable"},
      {R"({"error_code": "promo_unknown_kind"})", "promo_unavailable"},
      {R"("promo_expired")", "promo_unavailable"},
  };
  for (const Case& c : cases) EXPECT_EQ(promoFailure(parsed(c.body)), MyAPI::tr(c.key)) << c.body;
}

}  // namespace
}  // namespace korvel::app
