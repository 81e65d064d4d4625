#pragma once

// Loading the service history page: the cached list of the page's language at once, then the
// backend's list.
//
//   history_page::languageKnown(page, "de");   // when the page's language is first known or changed
//   co_await history_page::_load(page);        // pull to refresh, retry, after an action
//
// Only the newest load writes the page; a load's answer is dropped once the page closed, the
// account moved on, the opener's test says false or a newer load started. A failure while
// data is shown keeps the data and shows nothing; a failure of a first load is shown with
// its notice pair (account revision, serial).

#include <memory>
#include <string>

#include "app/pages/service_history/state/service_history_state.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::history_page {

// Does nothing when `language` is the page's language already. Otherwise takes it, shows the
// cached list of the page's scope and that language when there is one, and loads.
void languageKnown(std::shared_ptr<ServiceHistoryState> page, std::string language);

// Completes when the load ended (also when it stopped early).
toolkit::async::Future<void> _load(std::shared_ptr<ServiceHistoryState> page);

// The history cache's list for the scope and language, read into items; none without one.
std::optional<HistoryItems> cachedHistory(const AccountRequestScope& scope, const std::string& language);

}  // namespace korvel::app::history_page
