#pragma once

// The page's notices: an error text stamped with the account revision it was raised for, and
// a plain centred error line.
//
//   return noticeText(page, "web_checkout_error", page._webMessageStamp, plainErrorText(text, KorvelPalette::red));

#include <functional>
#include <optional>
#include <string>

#include "app/pages/subscription/state/notice_stamp.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

// Without a stamp the child unchanged; otherwise the child wrapped in a NoticeImpression
// (reason, severity "error", presentation "inline", screen "SubscriptionPage", the stamp's
// serial) that counts as seen only while the page is mounted, the stamp's revision is still
// the account's and `current` (when given) answers true.
toolkit::ui::WidgetPtr noticeText(SubscriptionPageState& page, const std::string& reason,
                                  const std::optional<NoticeStamp>& stamp, toolkit::ui::WidgetPtr child,
                                  std::function<bool()> current = {});

// The text centred at 14 points in `color`, carrying `key` when given.
toolkit::ui::WidgetPtr plainErrorText(const std::string& text, toolkit::ui::Color color,
                                      toolkit::ui::KeyRef key = nullptr);

}  // namespace korvel::app
