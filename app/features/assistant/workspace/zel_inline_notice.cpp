/*
 * Wraps a widget of the assistant panel so that its display can be reported, with a test that
 * tells whether the notice still applies.
 */
#include "app/features/assistant/workspace/zel_inline_notice.h"

#include <utility>

#include "app/features/assistant/zel_workspace.h"
#include "app/services/api/my_api.h"
#include "app/widgets/notice_impression.h"

namespace korvel::app {

toolkit::ui::WidgetPtr zelInlineNotice(ZelInlineNoticeOptions o) {
  // Revision 7, generation 2 and identity 3 give "7:2:3", or "none:2:3" without a revision.
  const std::string identity = (o.actionRevision ? std::to_string(*o.actionRevision) : std::string("none")) + ":" +
                               std::to_string(o.generation) + ":" + std::to_string(o.identity);
  auto current = [alive = std::move(o.panelAlive), revision = o.actionRevision, generation = o.generation] {
    // An empty panelAlive counts as alive, but a missing revision makes the notice never current.
    return (!alive || alive()) && revision && *revision == MyAPI::accountRevision().value() &&
           zelController().generation() == generation;
  };
  // The reason is copied, not moved, because the severity on the next line still compares it.
  return NoticeImpression::create({.reason = o.reason,
                                   .severity = o.reason == "zel_action_uncertain" ? "warning" : "error",
                                   .presentation = "inline",
                                   .screen = std::string("ZelWorkspace"),
                                   .identity = identity,
                                   .isStillCurrent = std::move(current),
                                   .child = std::move(o.child)});
}

}  // namespace korvel::app
