#pragma once

// ZelTrigger: the pill-shaped "Ask Zel" button of the home screen's app bar. It opens and
// closes the assistant's panel and shows what the assistant is doing: its animated face,
// an icon that pulses while the voice engine listens or reads, the unread-reply badge, and
// a status for readers ("Ask Zel. Zel is listening…").
//
//   AppBar::create({.leading = FittedBox::create({.child = ZelTrigger::create({})})})
//
// Pressing it toggles the panel; opening records "zel_opened" {"via": "button", "screen"}
// and loads the conversation when the signed-in account's is not loaded yet.

#include <chrono>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ZelTriggerProps {
  toolkit::ui::KeyRef key;
};

class ZelTrigger final : public toolkit::ui::PropsWidget<ZelTrigger, toolkit::ui::StatefulWidget, ZelTriggerProps> {
 public:
  static constexpr const char* kKey = "zel_trigger";
  static constexpr auto kPulse = std::chrono::milliseconds(900);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
