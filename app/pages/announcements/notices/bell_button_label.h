#pragma once

// The label of an announcement's own button when a bell item shows it, and whether an
// announcement shows a button at all.
//
// bellButtonLabel: none for a blank label. A purchase link of the product (and not a
// buy-more link) is labelled by what it buys, in this order: a renewal "notice_action_renew",
// a promo code "notice_action_discount", a trial "notice_action_trial", the free tab
// "notice_action_free", the shared tab "notice_action_shared" (with the known shared price,
// "notice_action_shared_price"), anything else "notice_action_plans". Any other link keeps
// its own label without the bracketed parts that hold a digit ("Get 3 months (save 20%)"
// gives "Get 3 months"), unless nothing would be left ("(30% off)" stays).
//
//   bellButtonLabel(announcement, texts)      // "Renew" for an account-page renewal link
//   announcementHasButton(announcement)       // its own action, or an offer for its slug

#include <optional>
#include <string>

#include "app/models/announcement.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::optional<std::string> bellButtonLabel(const Announcement& announcement, const toolkit::l10n::Localizations& texts);
bool announcementHasButton(const Announcement& announcement);

}  // namespace korvel::app
