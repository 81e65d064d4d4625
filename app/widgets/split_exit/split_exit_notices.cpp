/*
 * Wraps a widget in one reporting layer per exit by feeding each result back in as the next child;
 * an empty list returns the content unchanged.
 */
#include "app/widgets/split_exit/split_exit_notices.h"

#include <utility>

#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

ui::WidgetPtr splitExitNotices(ui::WidgetPtr content, const ActiveServiceList& exits, const std::string& reason) {
  for (const ActiveServicePtr& exit : exits) {
    if (!exit) continue;
    // With the id in the key, a wrapper's state isn't carried over to another service when the
    // list changes. An exit without a status reports an empty identity.
    content = NoticeImpression::create({.key = ui::ValueKey<std::string>::make(reason + "-" + exit->id()),
                                        .reason = reason,
                                        .severity = "warning",
                                        .presentation = "banner",
                                        .identity = exit->splitExit() ? exit->splitExit()->via() : std::string(),
                                        .serviceId = exit->id(),
                                        .child = std::move(content)});
  }
  return content;
}

}  // namespace korvel::app::detail
