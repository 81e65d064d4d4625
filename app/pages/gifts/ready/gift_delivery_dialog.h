#pragma once

// The e-mail delivery dialog of the gift ready page: the recipient's address
// ("gift-delivery-dialog-email"), when the card goes out, whether a copy goes to the buyer
// ("gift-delivery-dialog-copy-me"), "cancel" and "gift_delivery_send"
// ("gift-delivery-dialog-ok"), which accepts only an address of the form name@domain.ending
// ("gift_error_email_invalid" otherwise, and the dialog stays).
//
// When: the chip "gift_delivery_now" ("gift-delivery-dialog-now", chosen while no moment is)
// or the date chip ("gift-delivery-dialog-date": "gift_delivery_pick_date", or the chosen
// moment as the interface's locale writes a medium date and 24-hour time). The date chip
// opens the date picker, from today to a year ahead, at the chosen day or tomorrow, then the
// time picker at 09:00 (dismissing it keeps 09:00). Dismissing the date picker changes
// nothing; the "now" chip forgets the moment. A moment already past when the card is sent
// (today at a time gone by) is refused with "gift_error_delivery_past"
// ("gift-delivery-dialog-error") and the dialog stays.
//
//   std::optional<GiftDeliveryChoice> choice = co_await showGiftDeliveryDialog(context, "a@b.test", false);

#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

struct GiftDeliveryChoice {
  // Trimmed.
  std::string email;
  bool copyToMe = false;
  // The chosen day at the chosen time on the device's clock; none: send now.
  std::optional<time::WallTime> at;
};

inline constexpr const char* kGiftDeliveryDialogEmailKey = "gift-delivery-dialog-email";
inline constexpr const char* kGiftDeliveryDialogNowKey = "gift-delivery-dialog-now";
inline constexpr const char* kGiftDeliveryDialogDateKey = "gift-delivery-dialog-date";
inline constexpr const char* kGiftDeliveryDialogErrorKey = "gift-delivery-dialog-error";
inline constexpr const char* kGiftDeliveryDialogCopyKey = "gift-delivery-dialog-copy-me";
inline constexpr const char* kGiftDeliveryDialogOkKey = "gift-delivery-dialog-ok";
inline constexpr const char* kGiftDeliveryDialogCancelKey = "gift-delivery-dialog-cancel";

// None when dismissed or cancelled.
toolkit::async::Future<std::optional<GiftDeliveryChoice>> showGiftDeliveryDialog(toolkit::ui::BuildContext& context,
                                                                                  std::string email, bool copyToMe);

}  // namespace korvel::app
