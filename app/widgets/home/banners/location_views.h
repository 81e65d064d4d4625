#pragma once

// The location views of the sheet's header and the location picker:
//   SelectedLocationHeading: the selected location's flag, title and chevron, with its
//     detail below (key "selected-location-heading-tap" for the whole tappable heading);
//   RecommendedBadge (key "location-recommended"), RuWarningBadge ("location-ru-warning",
//     amber), RuOkBadge ("location-ru-ok", green outline);
//   LocationRttStatusNote: a latency note of at most 2 lines and 72 wide, at the end.

#include <functional>
#include <string>

#include "app/models/service_location_label.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SelectedLocationHeadingProps {
  toolkit::ui::KeyRef key;
  double textSize = 18;
  ServiceLocationLabel label;
  std::string fallbackTitle;
  std::function<void()> onTap;
  bool expanded = false;
};

class SelectedLocationHeading final
    : public toolkit::ui::PropsWidget<SelectedLocationHeading, toolkit::ui::StatelessWidget, SelectedLocationHeadingProps> {
 public:
  static constexpr const char* kTapKey = "selected-location-heading-tap";
  static constexpr const char* kChevronKey = "selected-location-heading-chevron";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // The title shown: the label's, trimmed, else the fallback.
  static std::string titleOf(const SelectedLocationHeadingProps& props);
};

struct LocationBadgeProps {
  toolkit::ui::KeyRef key;
  // The recommended badge's compact form (one line, may shrink).
  bool compact = false;
};

class RecommendedBadge final
    : public toolkit::ui::PropsWidget<RecommendedBadge, toolkit::ui::StatelessWidget, LocationBadgeProps> {
 public:
  static constexpr const char* kKey = "location-recommended";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class RuWarningBadge final
    : public toolkit::ui::PropsWidget<RuWarningBadge, toolkit::ui::StatelessWidget, LocationBadgeProps> {
 public:
  static constexpr const char* kKey = "location-ru-warning";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class RuOkBadge final : public toolkit::ui::PropsWidget<RuOkBadge, toolkit::ui::StatelessWidget, LocationBadgeProps> {
 public:
  static constexpr const char* kKey = "location-ru-ok";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct LocationRttStatusNoteProps {
  toolkit::ui::KeyRef key;
  std::string textKey;
};

class LocationRttStatusNote final
    : public toolkit::ui::PropsWidget<LocationRttStatusNote, toolkit::ui::StatelessWidget, LocationRttStatusNoteProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
