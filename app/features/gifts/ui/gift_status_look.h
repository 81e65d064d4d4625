#pragma once

// giftStatusLook: the colour and the text key that mark a gift's status wherever it is shown
// (the ready page's notes, the gifts page's pills):
//   "pending_payment" amber "gift_status_pending"; "paid" green "gift_status_paid";
//   "activated" violet "gift_status_activated"; "refund_requested" amber
//   "gift_status_refund_requested"; "expired", "refunded", "canceled" muted blue-grey with
//   their own keys; anything else muted blue-grey "gift_status_unknown".
//
//   GiftStatusLook look = giftStatusLook(gift.status);   // look.color, texts.tr(look.key)

#include <string>
#include <string_view>

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

struct GiftStatusLook {
  toolkit::ui::Color color;
  std::string key;
};

GiftStatusLook giftStatusLook(std::string_view status);

namespace gift_colors {
inline constexpr toolkit::ui::Color amber{0xFFF2C46D};
inline constexpr toolkit::ui::Color green{0xFF7FD1A3};
inline constexpr toolkit::ui::Color violet{0xFFAF8ADF};
inline constexpr toolkit::ui::Color muted{0xFF9AB0D6};
inline constexpr toolkit::ui::Color red{0xFFFF6B6B};
}  // namespace gift_colors

}  // namespace korvel::app
