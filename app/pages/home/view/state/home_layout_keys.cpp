/*
 * Collects the keys of under-ring cards in order of registration, skipping null and any key
 * already held.
 */
#include "app/pages/home/view/state/home_layout_keys.h"

namespace korvel::app {

void HomeLayoutKeys::_registerUnderRingCard(const std::shared_ptr<const toolkit::ui::GlobalKey>& key) {
  if (!key) return;
  for (const auto& known : _underRingCardKeys) {
    if (known == key) return;
  }
  _underRingCardKeys.push_back(key);
}

}  // namespace korvel::app
