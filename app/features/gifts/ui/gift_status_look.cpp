#include "app/features/gifts/ui/gift_status_look.h"

namespace korvel::app {

GiftStatusLook giftStatusLook(std::string_view status) {
  if (status == "pending_payment") return {gift_colors::amber, "gift_status_pending"};
  if (status == "paid") return {gift_colors::green, "gift_status_paid"};
  if (status == "activated") return {gift_colors::violet, "gift_status_activated"};
  if (status == "expired") return {gift_colors::muted, "gift_status_expired"};
  if (status == "refund_requested") return {gift_colors::amber, "gift_status_refund_requested"};
  if (status == "refunded") return {gift_colors::muted, "gift_status_refunded"};
  if (status == "canceled") return {gift_colors::muted, "gift_status_canceled"};
  return {gift_colors::muted, "gift_status_unknown"};
}

}  // namespace korvel::app
