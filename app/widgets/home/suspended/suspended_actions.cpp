/*
 * Runs the two actions of a stopped service as coroutines. Each one fixes its account scope at the
 * start, then calls its current test before it acts on what a wait brought, and ends silently once
 * that test fails. The view is held through a weak pointer, so the flow itself does not own it
 * while it waits. Deleting goes through a dialog, the cancel call, a snack bar and last the
 * reload.
 */
#include "app/widgets/home/suspended/suspended_actions.h"

#include "app/services/active_services/cancel_subscription_service.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/notice_impression.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The id as a decimal integer: ASCII digits only (blanks around them aside).
std::optional<std::int64_t> decimalId(const std::string& id) {
  const std::string_view trimmed = text::trim(id);
  // A number of at most 18 digits is below 10^18 and fits a signed 64-bit integer, so the cast
  // below cannot overflow; a longer id is refused.
  if (trimmed.size() > 18) return std::nullopt;
  std::optional<std::uint64_t> value = text::wholeNumber(trimmed);
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

// Falls back to the key itself where the view has no localizations above it.
std::string textOf(const std::shared_ptr<ui::StateBase>& view, const std::string& key) {
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(view->context());
  return texts ? texts->tr(key) : key;
}

}  // namespace

toolkit::async::Task<void> renewSuspended(SuspendedFlowArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  auto current = [&args, &scope] {
    auto view = args.view.lock();
    return view && view->mounted() && scope.isCurrentNativeSession() && (!args.isCurrent || args.isCurrent());
  };
  if (!current()) co_return;
  // The service's renewal page; the list reloads once it is closed.
  std::shared_ptr<ui::StateBase> view = args.view.lock();
  toolkit::async::Future<void> renewing =
      ServiceRenewalAction::openPage(view->context(), args.serviceId, scope, {.isCurrent = args.isCurrent});
  // Let go before the wait, or the coroutine would keep the view alive until the page closes.
  view.reset();
  co_await renewing;
  if (!current() || !args.onChanged) co_return;
  toolkit::async::Future<void> reload = args.onChanged();
  co_await reload;
}

toolkit::async::Task<void> confirmDeleteStoppedVpn(SuspendedFlowArgs args) {
  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  auto token = std::make_shared<int>(0);
  // The newest flow writes its token into the slot, so for an earlier flow with the same slot the
  // pointers no longer match and its current test fails.
  if (args.ownerSlot) *args.ownerSlot = token;
  auto current = [&args, &scope, token] {
    auto view = args.view.lock();
    if (!view || !view->mounted() || !scope.isCurrentNativeSession()) return false;
    if (args.ownerSlot && *args.ownerSlot != token) return false;
    return !args.isCurrent || args.isCurrent();
  };
  if (!current()) co_return;
  const json::Json opened = {{"service_id", args.serviceId}, {"placement", "app"}};
  AppActionEvents::send("vpn_suspended_delete_opened", opened);

  std::optional<bool> answer;
  {
    auto view = args.view.lock();
    if (!view) co_return;
    toolkit::async::Future<std::optional<bool>> asking = showAppConfirmDialog(
        view->context(), {.title = textOf(view, "suspended_delete_title"),
                          .message = textOf(view, "suspended_delete_body"),
                          .confirmText = textOf(view, "suspended_delete_confirm"),
                          .confirmKey = ui::ValueKey<std::string>::make("suspended-delete-confirm-" + args.serviceId),
                          .cancelText = textOf(view, "suspended_delete_keep"),
                          .danger = true});
    view.reset();
    answer = co_await asking;
  }
  if (!current()) co_return;
  // An empty answer counts as keeping the service, just as false does.
  if (answer != true) {
    AppActionEvents::send("vpn_suspended_delete_kept", opened);
    co_return;
  }

  std::optional<DataOrFailure<std::string>> result;
  // An id that is no decimal number sends no request: result stays empty, the event reports
  // "status" and the user gets the unexpected-error text.
  if (std::optional<std::int64_t> id = decimalId(args.serviceId)) {
    // The copy still refers to args and scope in this coroutine, so it must not be called after
    // the flow has ended.
    CurrencyTest stillCurrent = [current] { return current(); };
    toolkit::async::Task<DataOrFailure<std::string>> cancelling =
        cancelSubscriptionService({.serviceId = *id, .accountScope = scope, .isCurrent = stillCurrent});
    result = co_await cancelling;
  }
  if (!current()) co_return;
  const bool ok = result && result->isSuccess();
  json::Json done = {{"service_id", args.serviceId}, {"placement", "app"}, {"ok", ok}};
  if (!ok) done["error"] = result && result->code() ? *result->code() : std::string("status");
  AppActionEvents::send("vpn_suspended_deleted", done);

  if (auto view = args.view.lock()) {
    if (ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(view->context())) {
      const std::string message = ok       ? textOf(view, "suspended_deleted_message")
                                  : result ? result->message().value_or(textOf(view, "unexpected_error"))
                                           : textOf(view, "unexpected_error");
      // The token's address sets apart the notices of two deletes for one service whose tokens are
      // both alive, and a notice stops being current when a newer delete fills the slot.
      messenger
          ->showSnackBar(
              {.content = NoticeImpression::create(
                   {.reason = ok ? "suspended_vpn_deleted" : "operation_failed",
                    .severity = ok ? "info" : "error",
                    .presentation = "snackbar",
                    .identity = args.serviceId + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(token.get())),
                    .isStillCurrent = [token, slot = args.ownerSlot] { return !slot || *slot == token; },
                    .child = ui::Text::create({.data = message})})})
          .ignore();
    }
  }
  // Runs after a failed delete as well. It comes last because the reload can take away the row
  // that the message needs for its context.
  if (!args.onChanged) co_return;
  toolkit::async::Future<void> reload = args.onChanged();
  co_await reload;
}

}  // namespace korvel::app
