#pragma once

// PrimaryTextField: the app's single-line text field, its visible box 320 x 55, with its
// label above it (start-aligned), filled in the dark surface colour with a thin muted
// outline, showing the hint while empty. Readers know the field by its label; the hint stays
// the hint. With obscure the text is hidden behind one "•" per character. The keyboard
// action calls onSubmitted. The text follows the page's direction. In TV mode the field
// carries the TV focus ring (radius 30) on its box, whose corners match it; outside TV mode
// it has none.
//
//   PrimaryTextField::create({.label = tr("email"), .hint = "you@example.org",
//                             .controller = email, .keyboardType = TextInputType::emailAddress,
//                             .textInputAction = TextInputAction::next, .onSubmitted = next})

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/services/text_input_client.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

struct PrimaryTextFieldProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::string hint;
  bool obscure = false;
  std::shared_ptr<toolkit::ui::TextEditingController> controller;
  toolkit::ui::FocusNodePtr focusNode;
  toolkit::ui::TextInputType keyboardType = toolkit::ui::TextInputType::text;
  std::vector<std::string> autofillHints;
  toolkit::ui::TextInputAction textInputAction = toolkit::ui::TextInputAction::done;
  std::function<void(const std::string&)> onSubmitted;
  bool autocorrect = true;
  bool enableSuggestions = true;
  // What the field lets through (digits only, say) and how many characters at most.
  std::vector<toolkit::ui::TextInputFormatterPtr> inputFormatters;
  std::optional<int> maxLength;
};

class PrimaryTextField final
    : public toolkit::ui::PropsWidget<PrimaryTextField, toolkit::ui::StatelessWidget, PrimaryTextFieldProps> {
 public:
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 55;
  static constexpr double kTvRingRadius = 30;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
