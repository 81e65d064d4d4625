#pragma once

// showSharedToPersonalUpgradeSheet: the bottom sheet that offers the owner of a shared seat a
// personal service of their own (key "shared-to-personal-upgrade-sheet"): a title, a body and
// the button "shared_upgrade_to_personal_cta" ("shared-upgrade-to-personal-button"), which
// closes the sheet with true and then opens the location catalogue for a new order (route
// "Upgrade SHARED to PERSONAL Page"). Dismissing the sheet gives no answer.
//
//   std::optional<bool> upgraded = co_await showSharedToPersonalUpgradeSheet(page.context());

#include <optional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

inline constexpr const char* kUpgradeToPersonalRouteName = "Upgrade SHARED to PERSONAL Page";
inline constexpr const char* kUpgradeSheetKey = "shared-to-personal-upgrade-sheet";
inline constexpr const char* kUpgradeButtonKey = "shared-upgrade-to-personal-button";

toolkit::async::Future<std::optional<bool>> showSharedToPersonalUpgradeSheet(toolkit::ui::BuildContext& context);

}  // namespace korvel::app
