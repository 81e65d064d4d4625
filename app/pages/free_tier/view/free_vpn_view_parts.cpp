/*
 * Wraps callbacks that take the page state into argument-free closures for its controls, and
 * builds its keys and styled texts. Each closure holds the state weakly and looks it up again when
 * it runs.
 */
#include "app/pages/free_tier/view/free_vpn_view_parts.h"

#include <memory>
#include <utility>

#include "app/pages/free_tier/view/free_vpn_view.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::KeyRef freeKey(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

namespace free_view {

// A closure that outlives the page does nothing: the lock fails once the state is destroyed, and
// the mounted check covers a state still owned elsewhere. While the action runs, `alive` keeps the
// state from being destroyed.
std::function<void()> act(FreeVpnPageState& page, PageAction action) {
  std::weak_ptr<FreeVpnPageState> weak = page.self();
  return [weak, action = std::move(action)] {
    std::shared_ptr<FreeVpnPageState> alive = weak.lock();
    if (alive && alive->mounted()) action(*alive);
  };
}

std::function<void()> edit(FreeVpnPageState& page, PageAction change) {
  std::weak_ptr<FreeVpnPageState> weak = page.self();
  return [weak, change = std::move(change)] {
    std::shared_ptr<FreeVpnPageState> alive = weak.lock();
    // The inner lambda borrows `change` and `alive` by reference, so it must run before update
    // returns.
    if (alive && alive->mounted()) alive->update([&] { change(*alive); });
  };
}

ui::WidgetPtr text(const std::string& value, double size, ui::Color color, ui::FontWeight weight,
                   const std::string& key) {
  // An empty key string gives the widget no key at all, not a key with an empty value.
  return ui::Text::create({.key = key.empty() ? nullptr : freeKey(key),
                           .data = value,
                           .style = ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily,
                                                  .fontSize = size, .fontWeight = weight}});
}

}  // namespace free_view
}  // namespace korvel::app
