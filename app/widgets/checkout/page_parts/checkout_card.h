#pragma once

// The card frame and the full-width buttons the checkout's offer cards share (the rescue
// cards, the free order's cards): a dark rounded card with a faint border whose children stand
// in a column, and buttons at least 46 high — filled for the first choice, outlined for the
// others, outlined in the accent colour for the one that stands out.
//
//   checkoutCard(key("binding-rescue"), {title, body, checkoutCardButton(key("pay"), label, pay, CardButtonLook::filled)});

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

enum class CardButtonLook { filled, outlined, accent };

toolkit::ui::WidgetPtr checkoutCard(toolkit::ui::KeyRef key, toolkit::ui::WidgetList children);

// Disabled without `onPressed`.
toolkit::ui::WidgetPtr checkoutCardButton(toolkit::ui::KeyRef key, std::string label, std::function<void()> onPressed,
                                          CardButtonLook look);

}  // namespace korvel::app
