/*
 * Ties an error line to the page and account it was raised for: plainErrorText makes the widget,
 * and noticeText wraps it in a NoticeImpression whose callback tests again, at the time it is
 * asked, whether the message still applies.
 */
#include "app/pages/subscription/frame/page_notices.h"

#include <memory>
#include <utility>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/api/my_api.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr noticeText(SubscriptionPageState& page, const std::string& reason, const std::optional<NoticeStamp>& stamp,
                         ui::WidgetPtr child, std::function<bool()> current) {
  if (!stamp) return child;
  // The callback can run long after this build, so it holds the page weakly and copies the
  // revision rather than referring to the stamp.
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  const int revision = stamp->revision;
  // The serial sets two notices with one reason apart: serial 3 gives "web_checkout_error#3",
  // serial 4 "web_checkout_error#4".
  return NoticeImpression::create(
      {.reason = reason,
       .severity = "error",
       .presentation = "inline",
       .screen = "SubscriptionPage",
       .identity = reason + "#" + std::to_string(stamp->serial),
       .isStillCurrent =
           [weak, revision, current = std::move(current)] {
             return SubscriptionPageState::mountedPage(weak) != nullptr &&
                    MyAPI::accountRevision().value() == revision && (!current || current());
           },
       .child = std::move(child)});
}

ui::WidgetPtr plainErrorText(const std::string& text, ui::Color color, ui::KeyRef key) {
  return ui::Text::create({.key = std::move(key),
                           .data = text,
                           .style = ui::TextStyle{.color = color, .fontSize = 14},
                           .textAlign = ui::TextAlign::center});
}

}  // namespace korvel::app
