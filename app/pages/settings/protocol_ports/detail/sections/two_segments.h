#pragma once

// TwoSegments: a row of two segments, each with its own key, the selected one (if any) on an
// accent face. Without an action the segments only show a state.
//
//   TwoSegments::create({.key = k("mask-state"), .labels = {std, custom}, .selected = 1})

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct TwoSegmentsProps {
  toolkit::ui::KeyRef key;
  std::array<std::string, 2> labels;
  // Empty names: the segments carry no key.
  std::array<std::string, 2> segmentKeys;
  // None: neither is selected.
  std::optional<int> selected;
  // Called with the tapped segment's index; empty: the segments do not react.
  std::function<void(int)> onTap;
};

class TwoSegments final : public toolkit::ui::PropsWidget<TwoSegments, toolkit::ui::StatelessWidget, TwoSegmentsProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
