/*
 * Fills the page from two sources: the cached list of its account and language, put up at once,
 * and the server's answer, which also rewrites that cache. A load puts a fresh token on the page
 * and compares it again when the answer arrives, so overlapping loads need no cancelling.
 * languageKnown dereferences the page's account scope without a check, so that scope must be set
 * before it runs.
 */
#include "app/pages/service_history/actions/history_load.h"

#include <utility>

#include "app/services/local_stores/service_history_cache.h"
#include "app/services/server_family/get_service_history.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::history_page {

namespace {

namespace async = toolkit::async;

bool loadCurrent(const ServiceHistoryState& page, const HistoryToken& token) {
  return page._consumerCurrent() && page._loadToken == token;
}

// Started only after loadCurrent held, which proves _consumerAccount is set; the dereferences
// below rely on that.
async::Task<void> _loadIssuedBody(std::shared_ptr<ServiceHistoryState> page, HistoryToken token) {
  page->_noticeSerial += 1;
  const std::pair<int, int> notice{page->_consumerAccount->expectedAccountRevision(), page->_noticeSerial};
  page->rebuild([&] { page->_loading = true; });
  const std::weak_ptr<toolkit::ui::StateBase> weak = page;
  CurrencyTest guard = [weak, token] {
    std::shared_ptr<ServiceHistoryState> shown = ServiceHistoryState::mountedPage(weak);
    return shown != nullptr && loadCurrent(*shown, token);
  };
  async::Task<DataOrFailure<HistoryItems>> request = getServiceHistory(
      {.accountScope = *page->_consumerAccount, .isCurrent = std::move(guard), .languageCode = page->_language});
  DataOrFailure<HistoryItems> result = co_await request;
  // A superseded load leaves _loading alone, because clearing it is up to the newer load.
  if (!loadCurrent(*page, token)) co_return;
  if (result.isSuccess() && result.data()) {
    std::vector<json::Json> received;
    received.reserve(result.data()->size());
    // The source JSON is cached rather than the items, since cachedHistory parses it again against
    // the clock of that moment.
    for (const ServiceHistoryItem& item : *result.data()) received.push_back(item.source());
    ServiceHistoryCache::instance().write(*page->_consumerAccount, page->_language.value_or(""), std::move(received));
  }
  page->rebuild([&] {
    page->_loading = false;
    // A later failure keeps the list shown and says nothing.
    if (!result.isSuccess() && page->items() != nullptr) return;
    // Read before result is moved from on the next line.
    const bool failed = !result.isSuccess();
    page->_history = std::move(result);
    // Kept through reloads, so a card built before a reload can still act after it.
    if (!page->_contentToken) page->_contentToken = token;
    page->_failureNotice = failed ? std::optional<std::pair<int, int>>(notice) : std::nullopt;
  });
}

}  // namespace

std::optional<HistoryItems> cachedHistory(const AccountRequestScope& scope, const std::string& language) {
  std::optional<ServiceHistoryCache::Items> cached = ServiceHistoryCache::instance().read(scope, language);
  if (!cached || !*cached) return std::nullopt;
  const time::MicroTime now = time::toMicroTime(async::Executor::current()->clock().wallNow());
  HistoryItems items;
  for (const json::Json& element : **cached) {
    ServiceHistoryItem item = ServiceHistoryItem::fromJson(element, now);
    // Entries without an id are dropped; if none remain the answer is an empty list, not nullopt,
    // and languageKnown shows it.
    if (!item.id().empty()) items.push_back(std::move(item));
  }
  return items;
}

void languageKnown(std::shared_ptr<ServiceHistoryState> page, std::string language) {
  if (page->_language == language) return;
  page->_language = language;
  if (std::optional<HistoryItems> cached = cachedHistory(*page->_consumerAccount, language)) {
    page->rebuild([&] {
      page->_history = DataOrFailure<HistoryItems>::data(std::move(*cached));
      if (!page->_contentToken) page->_contentToken = newHistoryToken();
      page->_failureNotice.reset();
    });
  }
  _load(std::move(page)).ignore();
}

async::Future<void> _load(std::shared_ptr<ServiceHistoryState> page) {
  HistoryToken token = newHistoryToken();
  // Stored before the check, so even a load that stops here voids the ones in flight.
  page->_loadToken = token;
  if (!loadCurrent(*page, token)) return async::makeReadyFuture();
  return _loadIssuedBody(std::move(page), std::move(token)).future();
}

}  // namespace korvel::app::history_page
