#pragma once

// NopayBcPageTop: the top line of the test drive's full-screen pages: the brand word in
// spaced capitals at the start and, at the end, a round close button with a cross that runs
// the close action (readers hear "close").
//
//   NopayBcPageTop::create({.onClose = [this] { close(NopayGateChoice::later); }})
//   NopayBcPageTop::create({.onClose = later, .closeKey = "nopay-ended-close"})   // flow A's page

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayBcPageTopProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onClose;
  std::string closeKey = "nopay-bc-close";
};

class NopayBcPageTop final
    : public toolkit::ui::PropsWidget<NopayBcPageTop, toolkit::ui::StatelessWidget, NopayBcPageTopProps> {
 public:
  static constexpr const char* kBrand = "KORVELVPN";
  static constexpr const char* kCloseKey = "nopay-bc-close";
  static constexpr double kCloseSize = 40;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
