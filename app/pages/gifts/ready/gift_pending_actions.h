#pragma once

// What the ready page and the gifts page do with a gift that was never paid: ask before
// deleting it, and delete it.
//
//   if (co_await confirmGiftDelete(context)) {
//     std::optional<std::string> problem = co_await deleteUnpaidGift(texts, gift, "gift_list");
//   }

#include <optional>
#include <string>

#include "app/features/gifts/records/gift_models.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

inline constexpr const char* kGiftDeleteKeepKey = "gift-delete-keep";
inline constexpr const char* kGiftDeleteConfirmKey = "gift-delete-confirm";

// True only when the user pressed the dialog's confirm button ("gift_delete_confirm").
toolkit::async::Future<bool> confirmGiftDelete(toolkit::ui::BuildContext& context);

// Sends "gift_delete_submitted" with the gift and the place ("gift_page", "gift_list") and
// deletes the gift: none on success, else the text to show.
toolkit::async::Task<std::optional<std::string>> deleteUnpaidGift(std::shared_ptr<const toolkit::l10n::Localizations> texts,
                                                                  Gift gift, std::string place);

}  // namespace korvel::app
