/*
 * Asks for confirmation before an unpaid gift is deleted, then cancels it through the gift API and
 * turns a failure into display text. The two steps are independent: the deletion asks nothing
 * itself, so callers await the confirmation first.
 */
#include "app/pages/gifts/ready/gift_pending_actions.h"

#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::async::Future<bool> confirmGiftDelete(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
  // The dialog answers with an optional: dismissal gives none, and the comparison with true below
  // maps both none and false to "do not delete".
  return showAppConfirmDialog(context, {.title = t.tr("gift_delete_title"),
                                        .message = t.tr("gift_delete_body"),
                                        .confirmText = t.tr("gift_delete_confirm"),
                                        .confirmKey = ui::ValueKey<std::string>::make(kGiftDeleteConfirmKey),
                                        .cancelKey = ui::ValueKey<std::string>::make(kGiftDeleteKeepKey),
                                        .danger = true})
      .then([](const std::optional<bool>& answer) { return answer == true; });
}

toolkit::async::Task<std::optional<std::string>> deleteUnpaidGift(std::shared_ptr<const toolkit::l10n::Localizations> texts,
                                                                  Gift gift, std::string place) {
  // Sent before the request, so failed deletions are counted too. Texts, gift and place are taken
  // by value because the coroutine needs them after it suspends.
  AppActionEvents::send("gift_delete_submitted", {{"gift_id", gift.id}, {"place", place}});
  DataOrFailure<Gift> deleted = co_await GiftApi::cancel(gift.id);
  if (deleted.isSuccess()) co_return std::nullopt;
  co_return giftErrorText(*texts, deleted.code(), deleted.message());
}

}  // namespace korvel::app
