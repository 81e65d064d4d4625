#pragma once

// The local-direct note of the test drive's checkout card: the flag of the user's own
// country, whether that country's sites go direct or through the VPN too, and a switch.
// Tinted green while direct is on. A tap anywhere on the note turns it the other way; the
// switch sets the value it is moved to. Each change is stored in the checkout context's
// home-direct holder, recorded as "nopay_ru_direct_toggled" (place "checkout") and handed
// to the context's home-direct handler. The note redraws whenever the holder changes.
//
//   detail::DirectNote::create({.context = checkout, .countryName = "Russia"})

#include <chrono>
#include <memory>
#include <string>

#include "app/features/nopay/checkout/nopay_checkout_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

struct DirectNoteProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayCheckoutContext> context;
  // The country whose traffic goes direct, as the note names it.
  std::string countryName;
};

class DirectNote final : public toolkit::ui::PropsWidget<DirectNote, toolkit::ui::StatefulWidget, DirectNoteProps> {
 public:
  static constexpr const char* kKey = "nopay-checkout-direct";
  static constexpr const char* kSwitchKey = "nopay-checkout-direct-switch";
  static constexpr std::chrono::milliseconds kTintChange{160};

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app::detail
