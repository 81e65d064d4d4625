#pragma once

// GiftIntentForm: a gift's card and delivery as a store intent sends them, and the payload
// text that stands for one attempt in its draft (gift_store_draft.h): the compact JSON array
// of the form as sent, then the markers that change what is bought.
//
//   giftStorePayload({.termMonths = 3, .recipientName = " Ann "}, {.subscription = true})
//     == R"([3,"Ann","","","en","jelly",null,null,"subscription"])"

#include <cstdint>
#include <optional>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

struct GiftIntentForm {
  std::int64_t termMonths = 0;
  std::string recipientName;
  std::string message;
  std::string senderName;
  // None: "en".
  std::optional<std::string> lang;
  std::string design = "jelly";
  // Set only while e-mail delivery is on.
  std::optional<std::string> email;
  // Set only while e-mail delivery is on and a moment is chosen.
  std::optional<time::WallTime> sendAt;
  // Only while e-mail delivery is on.
  bool copyToMe = false;

  // The form as sent: texts trimmed, the language "en" when none.
  GiftIntentForm sent() const;
};

// A store promo offer the attempt uses: the promo code and the store's offer id.
struct GiftStorePromo {
  std::string code;
  std::string offerId;
};

struct GiftPayloadMarks {
  // The gift is bought as a store subscription.
  bool subscription = false;
  std::optional<GiftStorePromo> promo;
};

std::string giftStorePayload(const GiftIntentForm& form, const GiftPayloadMarks& marks);

}  // namespace korvel::app
