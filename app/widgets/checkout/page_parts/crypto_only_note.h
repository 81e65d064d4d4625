#pragma once

// CryptoOnlyNote (key "crypto-only-note", announced with its title): the card for checkout
// countries that can pay only with crypto: a tilted coin, "crypto_only_note_title" and
// "crypto_only_note_text"; with onPayOnce a rounded button "crypto_only_pay_once" with an
// outward arrow ("crypto-only-pay-once") under the text.
//
//   CryptoOnlyNote::create({.onPayOnce = recurring ? switchToOneTimeCrypto : nullptr});

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct CryptoOnlyNoteProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onPayOnce;
};

class CryptoOnlyNote final
    : public toolkit::ui::PropsWidget<CryptoOnlyNote, toolkit::ui::StatelessWidget, CryptoOnlyNoteProps> {
 public:
  static constexpr const char* kKey = "crypto-only-note";
  static constexpr const char* kPayOnceKey = "crypto-only-pay-once";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
