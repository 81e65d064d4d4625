#pragma once

// The small pieces the recurring subscriptions page's view is made of: its colours, a text
// line, a date text, a handler bound to the mounted page, the card action button and the card
// frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::recurring_page {

inline constexpr toolkit::ui::Color kSecondary{0xFF8A97B3};
inline constexpr toolkit::ui::Color kOrange{0xFFFFA24D};
inline constexpr toolkit::ui::Color kRed{0xFFFF6B6B};
inline constexpr toolkit::ui::Color kPurple{0xFFB28DFF};
inline constexpr toolkit::ui::Color kTeal{0xFF4FD1C5};
inline constexpr toolkit::ui::Color kCardBorder{0xFF2A3550};
inline constexpr toolkit::ui::Color kCardFace{0xFF141E33};

toolkit::ui::KeyRef elementKey(const std::string& name);

// A handler that runs an action of the page while the page is still mounted.
template <class F>
std::function<void()> later(RecurringSubscriptionPageState& page, F run) {
  const std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
  return [weak, run] {
    if (std::shared_ptr<RecurringSubscriptionPageState> p = RecurringSubscriptionPageState::mountedPage(weak)) run(p);
  };
}

// A text line of a card (secondary colour unless given).
toolkit::ui::WidgetPtr line(std::string text, std::optional<toolkit::ui::Color> color = std::nullopt,
                            std::optional<std::string> key = std::nullopt,
                            std::optional<toolkit::ui::FontWeight> weight = std::nullopt, double size = 13);

// The date in the page's date locale; empty for none.
std::string dateText(toolkit::ui::BuildContext& context, const std::optional<time::MicroTime>& at);

// The card action button: filled (accent, red when destructive) or outlined; disabled
// without an action.
struct ActionButtonSpec {
  std::string label;
  std::function<void()> action;
  bool filled = true;
  bool destructive = false;
  std::string key;
};
toolkit::ui::WidgetPtr actionButton(ActionButtonSpec spec);

// A card frame with a border (the accent for a running one).
toolkit::ui::WidgetPtr cardFrame(std::optional<std::string> key, toolkit::ui::WidgetPtr child, bool highlighted = false);
// A tinted panel inside a card.
toolkit::ui::WidgetPtr tintedPanel(std::optional<std::string> key, toolkit::ui::Color tint, toolkit::ui::WidgetPtr child);

}  // namespace korvel::app::recurring_page
