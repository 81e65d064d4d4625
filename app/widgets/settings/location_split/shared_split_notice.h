#pragma once

// SharedSplitNotice: the tinted card that tells a guest of a shared service that the split
// belongs to the owner (key "split-shared-notice"): a route icon, the title
// "split_shared_title" and the note "split_shared_note", or "split_shared_note_owner" naming
// the owner when one is given.
//
//   SharedSplitNotice::create({.owner = service->sharedBy()})

#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SharedSplitNoticeProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> owner;
};

class SharedSplitNotice final
    : public toolkit::ui::PropsWidget<SharedSplitNotice, toolkit::ui::StatelessWidget, SharedSplitNoticeProps> {
 public:
  static constexpr const char* kNoticeKey = "split-shared-notice";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
