/*
 * Builds the red text row for a failed company action and hands it a test that can be run later to
 * ask whether that failure is still on screen.
 */
#include "app/widgets/business/business_error_notice.h"

#include <optional>
#include <utility>

#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace ui = toolkit::ui;

bool BusinessErrorOrigin::routeIsCurrent() const {
  const std::shared_ptr<ui::Route> shown = route.lock();
  return shown && shown->isCurrent();
}

ui::WidgetPtr businessErrorNotice(BusinessErrorNoticeArgs args) {
  const BusinessErrorOrigin origin = args.origin;
  std::function<bool(int)> stillShown = std::move(args.stillShown);
  return BodySimpleText::create(
      {.key = ui::ValueKey<std::string>::make(std::move(args.key)),
       .text = std::move(args.text),
       .color = ui::Colors::redAccent,
       .noticeReason = std::move(args.reason),
       .noticeOrigin = origin.notice,
       .relevanceTest = [origin, stillShown = std::move(stillShown)]() -> std::optional<bool> {
         // An empty callback stops the chain first, since calling one would throw, and the answer
         // is then false. An expired route gives false too.
         return stillShown && stillShown(origin.serial) && origin.routeIsCurrent();
       }});
}

}  // namespace korvel::app
