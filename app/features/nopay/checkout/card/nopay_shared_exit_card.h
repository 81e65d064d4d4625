#pragma once

// The shared-exit card of the test drive's checkout card: a bolt, the offer's line in bold
// (the exit alone as a shared seat, and what it costs), and under it the call to take it
// with a forward arrow. A tap anywhere on it runs `onTap`.
//
//   detail::NopaySharedExitCard::create({.line = texts.tr(offer.key, args), .onTap = takeShared})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct NopaySharedExitCardProps {
  toolkit::ui::KeyRef key;
  std::string line;
  std::function<void()> onTap;
};

class NopaySharedExitCard final
    : public toolkit::ui::PropsWidget<NopaySharedExitCard, toolkit::ui::StatelessWidget, NopaySharedExitCardProps> {
 public:
  static constexpr const char* kKey = "nopay-checkout-shared-exit";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
