#pragma once

// CryptoHowTo (key "crypto-how-to"): how paying with crypto goes, as a title
// ("crypto_how_to_title") over three numbered steps ("crypto_how_to_step_1" to "_3").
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
