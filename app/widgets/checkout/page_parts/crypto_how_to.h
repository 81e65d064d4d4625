#pragma once

// CryptoHowTo (key "crypto-how-to"): the one line on how paying with crypto goes: an info
// icon and "crypto_only_howto".
//
//   CryptoHowTo::create({});

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct CryptoHowToProps {
  toolkit::ui::KeyRef key;
};

class CryptoHowTo final : public toolkit::ui::PropsWidget<CryptoHowTo, toolkit::ui::StatelessWidget, CryptoHowToProps> {
 public:
  static constexpr const char* kKey = "crypto-how-to";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
