#pragma once

// The small views of share speed limits:
//
//   SpeedLimitBadge::create({.text = limitText})   // pill: speed icon + the text in bold, one line
//   SpeedLimitDraxoNote::create({})                // info box "speed_limit_draxo_only", key "speed-limit-draxo-only"
//   SpeedLimitRecreateHint::create({.onTap = recreate})
//       // without onTap: muted "speed_limit_recreate_hint"; with it: underlined bold warning text
//       // behind a restart icon, the whole row tappable (also by TV focus), key
//       // "speed-limit-recreate-link"

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SpeedLimitBadgeProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

class SpeedLimitBadge final
    : public toolkit::ui::PropsWidget<SpeedLimitBadge, toolkit::ui::StatelessWidget, SpeedLimitBadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct SpeedLimitDraxoNoteProps {
  toolkit::ui::KeyRef key;
};

class SpeedLimitDraxoNote final
    : public toolkit::ui::PropsWidget<SpeedLimitDraxoNote, toolkit::ui::StatelessWidget, SpeedLimitDraxoNoteProps> {
 public:
  static constexpr const char* kKey = "speed-limit-draxo-only";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct SpeedLimitRecreateHintProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
};

class SpeedLimitRecreateHint final
    : public toolkit::ui::PropsWidget<SpeedLimitRecreateHint, toolkit::ui::StatelessWidget, SpeedLimitRecreateHintProps> {
 public:
  static constexpr const char* kLinkKey = "speed-limit-recreate-link";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
