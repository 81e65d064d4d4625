#pragma once

// NopaySocialButton: a sign-in button of the gate page: 300 by 56, fully rounded, a 22-pixel
// image or icon before a one-line label. The light style is a white face with a dark label,
// the dark style a dark face inside a thin outline with a white label.
//
//   NopaySocialButton::create({.label = npTr(texts, "with_google"), .onTap = google,
//                              .image = "assets/images/buttons/google.png"})
//   NopaySocialButton::create({.label = npTr(texts, "with_email"), .onTap = email,
//                              .icon = NopaySheetIcons::mail, .dark = true})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopaySocialButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onTap;
  std::optional<toolkit::ui::IconData> icon;
  // An asset of the app's bundle; shown instead of the icon.
  std::optional<std::string> image;
  bool dark = false;
};

class NopaySocialButton final
    : public toolkit::ui::PropsWidget<NopaySocialButton, toolkit::ui::StatelessWidget, NopaySocialButtonProps> {
 public:
  static constexpr double kWidth = 300;
  static constexpr double kHeight = 56;
  static constexpr double kGlyph = 22;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
