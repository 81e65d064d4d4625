// Which order ids a dismissal sends: decimal digits alone.

#include "app/services/checkout/pending/dismiss_pending_order.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::app {
namespace {

TEST(DismissPendingOrderTest, OnlyDigitIdsAreSent) {
  struct Case {
    std::string id;
    bool sent;
  };
  // The id of twenty nines passes because digits are compared as characters and never converted to
  // a number. The Arabic-Indic digits are multi-byte UTF-8, so none of their bytes match. The last
  // id is built with its length to keep the NUL inside it.
  const Case cases[] = {
      {"12", true},        {"0", true},          {"0012", true},        {"99999999999999999999", true},
      {"", false},         {"abc-12", false},    {"12a", false},        {" 12", false},
      {"12 ", false},      {"-1", false},        {"+1", false},         {"1.5", false},
      {"12/../x", false},  {"12%2F", false},     {"١٢", false},         {std::string("12\0", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isDismissableOrderId(c.id), c.sent) << c.id;
}

}  // namespace
}  // namespace korvel::app
