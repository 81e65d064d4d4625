#pragma once

// ChangeIpPrompt: the server settings screen's change-of-IP mode. After the first frame it
// asks whether to give the service's server a new IP address ("change_ip_blocked_title",
// "change_ip_blocked_message", "change_ip_blocked_button"); on confirmation it asks the
// backend for the change and shows the outcome as a snack bar: the change under way, the
// countdown of a too-early change, or the refusal's text. Shows its child unchanged.
//
//   ChangeIpPrompt::create({.serviceId = service->id(), .child = body})

#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ChangeIpPromptProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
  toolkit::ui::WidgetPtr child;
};

class ChangeIpPrompt final : public toolkit::ui::PropsWidget<ChangeIpPrompt, toolkit::ui::StatefulWidget, ChangeIpPromptProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The confirm control of the question.
  static toolkit::ui::KeyRef confirmKey();
};

}  // namespace korvel::app
