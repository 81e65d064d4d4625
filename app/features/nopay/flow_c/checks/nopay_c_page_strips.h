#pragma once

// Two small controls of the checks page: the soon strip (the first stage is about to end;
// signing in gives the second stage's minutes) and the full-width button that opens the
// custom check sheet.

#include <cstdint>
#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct SoonStripProps {
  toolkit::ui::KeyRef key;
  std::int64_t stage2Minutes = 25;
  std::function<void()> onSignIn;
};

class SoonStrip final : public toolkit::ui::PropsWidget<SoonStrip, toolkit::ui::StatelessWidget, SoonStripProps> {
 public:
  static constexpr const char* kSignInKey = "nopay-c4-signin";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct CustomButtonProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
};

class CustomButton final
    : public toolkit::ui::PropsWidget<CustomButton, toolkit::ui::StatelessWidget, CustomButtonProps> {
 public:
  static constexpr double kHeight = 50;
  static constexpr double kRadius = 14;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
