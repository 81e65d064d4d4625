/*
 * Picks an item's icon by trying three optional sources in a fixed order and returning at the
 * first that yields one. A caller fills the argument that fits its item and leaves the others
 * empty; with all three empty the result is the plain bell.
 */
#include "app/pages/announcements/icons/inbox_entry_icon.h"

#include "app/pages/announcements/icons/inbox_glyphs.h"

namespace korvel::app {

toolkit::ui::IconData inboxEntryIcon(std::optional<toolkit::ui::IconData> announcementIcon,
                                     std::optional<ReminderCategory> reminderCategory,
                                     std::optional<std::string> serverCategory) {
  if (announcementIcon) return *announcementIcon;
  if (reminderCategory) {
    // Without a default case, a category value not named here falls out of the switch and goes on
    // to the server category below.
    switch (*reminderCategory) {
      case ReminderCategory::onboarding: return inbox_glyphs::flag;
      case ReminderCategory::checkout: return inbox_glyphs::creditCard;
      case ReminderCategory::renewal: return inbox_glyphs::vpnLock;
      case ReminderCategory::reengagement: return inbox_glyphs::lightbulb;
    }
  }
  if (serverCategory) {
    const std::string& c = *serverCategory;
    if (c == "checkout") return inbox_glyphs::creditCard;
    if (c == "renewal") return inbox_glyphs::vpnLock;
    if (c == "onboarding") return inbox_glyphs::flag;
    if (c == "reengagement") return inbox_glyphs::lightbulb;
    if (c == "announcement") return inbox_glyphs::campaign;
  }
  // Also the answer for a server category that is empty or unknown.
  return inbox_glyphs::notificationsNone;
}

}  // namespace korvel::app
