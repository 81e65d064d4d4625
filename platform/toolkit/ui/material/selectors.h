#pragma once

// Choices among a few options: ChoiceChip (one selectable chip) and SegmentedSelector
// (a row of segments, one selected, some maybe disabled).
//
//   ChoiceChip::create({.label = Text::create({.data = "WireGuard"}), .selected = is, .onSelected = pick})
//   SegmentedSelector::create({.segments = {{.label = tr("all")}, {.label = tr("favourites")}},
//                              .selectedIndex = _tab, .onChanged = [&](int i) { setState([&] { _tab = i; }); }})
//
// Each chip and segment is a button node for readers that says whether it is selected.

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct ChoiceChipProps {
  KeyRef key;
  WidgetPtr label;
  bool selected = false;
  // Called with the new selection (true for an unselected chip); null: disabled.
  std::function<void(bool)> onSelected;
  bool showCheckmark = true;
};

class ChoiceChip final : public PropsWidget<ChoiceChip, StatelessWidget, ChoiceChipProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

struct Segment {
  std::string label;
  bool enabled = true;
  bool operator==(const Segment&) const = default;
};

struct SegmentedSelectorProps {
  KeyRef key;
  std::vector<Segment> segments;
  int selectedIndex = 0;
  // Called with the tapped segment's index (not for the selected or a disabled one); null
  // disables the whole selector.
  std::function<void(int)> onChanged;
  double height = 40;
};

class SegmentedSelector final : public PropsWidget<SegmentedSelector, StatelessWidget, SegmentedSelectorProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
