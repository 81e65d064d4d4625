#pragma once

// The e-mail delivery dialog of the gift ready page: the recipient's address
// ("gift-delivery-dialog-email"), whether a copy goes to the buyer
// ("gift-delivery-dialog-copy-me"), "cancel" and "gift_delivery_send"
// ("gift-delivery-dialog-ok"), which accepts only an address of the form name@domain.ending
// ("gift_error_email_invalid" otherwise, and the dialog stays). The card is sent at once: the
// toolkit has no date and time pickers to choose a later moment with.
//
//   std::optional<GiftDeliveryChoice> choice = co_await showGiftDeliveryDialog(context, "a@b.test", false);

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

struct GiftDeliveryChoice {
  // Trimmed.
  std::string email;
  bool copyToMe = false;
};

inline constexpr const char* kGiftDeliveryDialogEmailKey = "gift-delivery-dialog-email";
inline constexpr const char* kGiftDeliveryDialogCopyKey = "gift-delivery-dialog-copy-me";
inline constexpr const char* kGiftDeliveryDialogOkKey = "gift-delivery-dialog-ok";
inline constexpr const char* kGiftDeliveryDialogCancelKey = "gift-delivery-dialog-cancel";

// None when dismissed or cancelled.
toolkit::async::Future<std::optional<GiftDeliveryChoice>> showGiftDeliveryDialog(toolkit::ui::BuildContext& context,
                                                                                  std::string email, bool copyToMe);

}  // namespace korvel::app
