#include "app/pages/service_history/actions/history_actions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/checkout_actions/pending_order_openers.h"
#include "app/pages/service_history/actions/history_load.h"
#include "app/services/active_services/cancel_subscription_service.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/cancel/service_restore.h"
#include "app/services/local_stores/service_history_cache.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/home/suspended/suspended_actions.h"
#include "app/widgets/notice_impression.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::history_page {

namespace {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

using PagePtr = std::shared_ptr<ServiceHistoryState>;

// The id as a decimal integer: ASCII digits only (blanks around them aside).
std::optional<std::int64_t> decimalId(const std::string& id) {
  const std::string_view trimmed = text::trim(id);
  if (trimmed.size() > 18) return std::nullopt;
  std::optional<std::uint64_t> value = text::wholeNumber(trimmed);
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

// Current, the card's content unchanged and this action still the newest.
CurrencyTest actionTest(const PagePtr& page, HistoryToken content, HistoryToken action) {
  const std::weak_ptr<ui::StateBase> weak = page;
  return [weak, content, action] {
    PagePtr shown = ServiceHistoryState::mountedPage(weak);
    return shown != nullptr && shown->_consumerCurrent() && shown->_contentToken == content &&
           shown->_actionToken == action;
  };
}

// Ends a card action: the service is no longer busy; redrawn while `holds`.
void endBusy(const PagePtr& page, const std::string& id, bool holds) {
  if (holds) {
    page->rebuild([&] { page->_busyIds.erase(id); });
  } else {
    page->_busyIds.erase(id);
  }
}

// Marks the service busy and redraws; false when it already was.
bool startBusy(const PagePtr& page, const std::string& id) {
  if (page->_busyIds.contains(id)) return false;
  page->rebuild([&] { page->_busyIds.insert(id); });
  return true;
}

struct SnackNotice {
  std::string reason;
  std::string severity;
  std::pair<int, int> pair;
  std::function<bool()> isStillCurrent;
};

void showSnack(const PagePtr& page, std::string message, std::optional<SnackNotice> notice) {
  if (!page->mounted()) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(page->context());
  if (messenger == nullptr) return;
  ui::WidgetPtr content = ui::Text::create({.data = std::move(message)});
  if (notice) {
    content = NoticeImpression::create({.reason = notice->reason,
                                        .severity = notice->severity,
                                        .presentation = "snackbar",
                                        .screen = ServiceHistoryPage::kScreenName,
                                        .identity = std::to_string(notice->pair.first) + ":" +
                                                    std::to_string(notice->pair.second),
                                        .isStillCurrent = notice->isStillCurrent,
                                        .child = std::move(content)});
  }
  messenger->showSnackBar({.content = std::move(content)}).ignore();
}

async::Task<void> _deletePendingIssuedBody(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  const std::string id = item.id();
  HistoryToken action = newHistoryToken();
  page->_actionToken = action;
  const CurrencyTest check = actionTest(page, content, action);
  if (!check()) co_return;
  // The notice pair of this delete, and where it was started.
  const ui::ModalRoute* route = ui::ModalRoute::of(page->context());
  const int revision = MyAPI::accountRevision().value();
  page->_noticeSerial += 1;
  const std::pair<int, int> notice{revision, page->_noticeSerial};
  if (!startBusy(page, id)) co_return;

  AppActionEvents::send("pending_order_hide_opened", {{"service_id", id}});
  async::Future<std::optional<bool>> asking = showAppConfirmDialog(
      page->context(), {.title = page->text("pending_order_delete_title"),
                        .message = page->text("pending_order_delete_body"),
                        .confirmText = page->text("suspended_delete"),
                        .confirmKey = ui::ValueKey<std::string>::make("pending-order-delete-confirm-" + id),
                        .danger = true});
  const std::optional<bool> confirmed = co_await asking;
  if (confirmed != std::optional<bool>(true)) {
    AppActionEvents::send("pending_order_hide_submitted", {{"service_id", id}, {"kept", true}});
    endBusy(page, id, check());
    co_return;
  }
  const std::optional<std::int64_t> serviceId = decimalId(id);
  if (!check() || !serviceId) {
    endBusy(page, id, check());
    co_return;
  }
  async::Task<DataOrFailure<std::string>> deleting = cancelSubscriptionService(
      {.serviceId = *serviceId, .pendingOrder = true, .accountScope = *page->_consumerAccount, .isCurrent = check});
  const DataOrFailure<std::string> deleted = co_await deleting;
  json::Json submitted = {{"service_id", id}, {"ok", deleted.isSuccess()}};
  if (!deleted.isSuccess()) submitted["error"] = "status";
  AppActionEvents::send("pending_order_hide_submitted", submitted);
  if (check() && page->mounted()) {
    const std::weak_ptr<ui::StateBase> weak = page;
    auto stillShown = [weak, check, revision, route] {
      PagePtr shown = ServiceHistoryState::mountedPage(weak);
      if (shown == nullptr || !check() || MyAPI::accountRevision().value() != revision) return false;
      const ui::ModalRoute* now = ui::ModalRoute::of(shown->context());
      return now == route && now != nullptr && now->isCurrent();
    };
    showSnack(page, deleted.isSuccess() ? page->text("pending_order_deleted") : deleted.message().value_or(""),
              SnackNotice{.reason = deleted.isSuccess() ? "pending_order_deleted" : "pending_order_delete_failed",
                          .severity = deleted.isSuccess() ? "info" : "error",
                          .pair = notice,
                          .isStillCurrent = std::move(stillShown)});
    async::Future<void> reloading = _afterDelete(page);
    co_await reloading;
  }
  endBusy(page, id, check());
}

async::Task<void> _restoreCanceledIssuedBody(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  const std::string id = item.id();
  HistoryToken action = newHistoryToken();
  page->_actionToken = action;
  const CurrencyTest check = actionTest(page, content, action);
  if (!check()) co_return;
  if (!startBusy(page, id)) co_return;
  async::Task<DataOrFailure<>> restoring =
      restoreCanceledService({.serviceId = id, .accountScope = *page->_consumerAccount, .isCurrent = check});
  const DataOrFailure<> restored = co_await restoring;
  if (check() && page->mounted()) {
    showSnack(page, restored.isSuccess() ? page->text("service_history_restored") : restored.message().value_or(""),
              std::nullopt);
    if (restored.isSuccess()) {
      async::Future<void> reloading = _afterDelete(page);
      co_await reloading;
    }
  }
  endBusy(page, id, check());
}

async::Task<void> _payIssuedBody(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  const std::string id = item.id();
  const CurrencyTest check = page->contentTest(content);
  if (!check() || !item.pendingOrder()) co_return;
  if (!startBusy(page, id)) co_return;
  async::Future<void> paying =
      openPendingOrder(page->context(), *item.pendingOrder(), *page->_consumerAccount, check);
  co_await paying;
  endBusy(page, id, check());
  ServiceHistoryCache::instance().clear();
  if (check()) {
    async::Future<void> reloading = _load(page);
    co_await reloading;
  }
}

async::Task<void> _afterDeleteIssuedBody(PagePtr page) {
  ServiceHistoryCache::instance().clear();
  if (!page->_consumerCurrent()) co_return;
  ActiveServicesCacheService::instance()
      .requestRefresh({.accountScope = *page->_consumerAccount, .isCurrent = page->consumerTest()})
      .ignore();
  if (!page->mounted()) co_return;
  async::Future<void> reloading = _load(page);
  co_await reloading;
}

async::Task<void> renewIssuedBody(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  const CurrencyTest check = page->contentTest(content);
  if (!check()) co_return;
  async::Future<void> renewing =
      ServiceRenewalAction::openPage(page->context(), item.id(), *page->_consumerAccount, {.isCurrent = check});
  co_await renewing;
  ServiceHistoryCache::instance().clear();
  if (check()) {
    async::Future<void> reloading = _load(page);
    co_await reloading;
  }
}

async::Task<void> deleteSuspendedIssuedBody(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  const CurrencyTest check = page->contentTest(content);
  if (!check()) co_return;
  const std::weak_ptr<ui::StateBase> weak = page;
  async::Task<void> deleting = confirmDeleteStoppedVpn({
      .view = weak,
      .serviceId = item.id(),
      .onChanged = [weak]() -> async::Future<void> {
        if (PagePtr shown = ServiceHistoryState::mountedPage(weak)) return _afterDelete(shown);
        ServiceHistoryCache::instance().clear();
        return async::makeReadyFuture();
      },
      .accountScope = *page->_consumerAccount,
      .isCurrent = check,
  });
  co_await deleting;
}

}  // namespace

async::Future<void> _deletePending(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  if (page->_busyIds.contains(item.id())) return async::makeReadyFuture();
  return _deletePendingIssuedBody(std::move(page), std::move(item), std::move(content)).future();
}

async::Future<void> _restoreCanceled(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  if (page->_busyIds.contains(item.id())) return async::makeReadyFuture();
  return _restoreCanceledIssuedBody(std::move(page), std::move(item), std::move(content)).future();
}

async::Future<void> _pay(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  return _payIssuedBody(std::move(page), std::move(item), std::move(content)).future();
}

async::Future<void> _afterDelete(PagePtr page) { return _afterDeleteIssuedBody(std::move(page)).future(); }

async::Future<void> renew(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  return renewIssuedBody(std::move(page), std::move(item), std::move(content)).future();
}

async::Future<void> deleteSuspended(PagePtr page, ServiceHistoryItem item, HistoryToken content) {
  return deleteSuspendedIssuedBody(std::move(page), std::move(item), std::move(content)).future();
}

}  // namespace korvel::app::history_page
