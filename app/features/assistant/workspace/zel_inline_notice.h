#pragma once

// An inline notice of the assistant panel, reported once as really seen (NoticeImpression):
// severity "warning" for "zel_action_uncertain" and "error" otherwise, presentation
// "inline", screen "ZelWorkspace". Its identity is the action revision, the conversation's
// generation and the identity number; it stays current while the panel lives, the revision
// is the account's current revision and the conversation keeps that generation.
//
//   zelInlineNotice({.reason = "zel_request_failed", .actionRevision = zel.errorRevision(),
//                    .identity = zel.errorSerial(), .generation = zel.generation(),
//                    .panelAlive = alive, .child = errorText})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ZelInlineNoticeOptions {
  std::string reason;
  std::optional<int> actionRevision;
  int identity = 0;
  int generation = 0;
  std::function<bool()> panelAlive;
  toolkit::ui::WidgetPtr child;
};

toolkit::ui::WidgetPtr zelInlineNotice(ZelInlineNoticeOptions options);

}  // namespace korvel::app
