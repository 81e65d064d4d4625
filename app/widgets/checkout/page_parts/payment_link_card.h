#pragma once

// PaymentLinkCard (key "payment-link-card"): what a page shows when the browser could not be
// started for a payment page: "checkout_browser_unavailable", the payment link as read-only
// text the user can select ("payment-link-text", always left to right), and a copy button
// ("payment-link-copy") that puts the link on the clipboard and, under a message area, shows
// "copied_to_clipboard".
//
//   if (browserUnavailable) lines.push_back(PaymentLinkCard::create({.url = paymentUrl}));

#include <memory>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct PaymentLinkCardProps {
  toolkit::ui::KeyRef key;
  std::string url;
};

class PaymentLinkCard final
    : public toolkit::ui::PropsWidget<PaymentLinkCard, toolkit::ui::StatefulWidget, PaymentLinkCardProps> {
 public:
  static constexpr const char* kKey = "payment-link-card";
  static constexpr const char* kTextKey = "payment-link-text";
  static constexpr const char* kCopyKey = "payment-link-copy";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
