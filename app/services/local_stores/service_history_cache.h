#pragma once

// ServiceHistoryCache: the last service-history list shown, in memory only, so the page can
// show it at once on its next opening while it fetches a fresh one. The entry belongs to
// one account revision, owner and UI language ("<revision>|<owner>|<language>"); any change
// of the account revision drops it, and so does a read for another account or revision.
//
//   ServiceHistoryCache::instance().write(scope, "en", items);
//   if (auto cached = ServiceHistoryCache::instance().read(scope, "en")) show(*cached);
//
// The items are kept exactly as received (the history feature owns their shape).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

class AccountRevision;

class ServiceHistoryCache {
 public:
  using Items = std::shared_ptr<const std::vector<json::Json>>;

  static ServiceHistoryCache& instance();

  // Only for a scope current for the native session; subscribes to the account revision
  // on first use (the context's, when set).
  void write(const AccountRequestScope& scope, const std::string& languageCode, std::vector<json::Json> items);
  std::optional<Items> read(const AccountRequestScope& scope, const std::string& languageCode);
  void clear();
  bool hasEntry() const { return _entry.has_value(); }

  static std::string keyOf(const AccountRequestScope& scope, const std::string& languageCode);

 private:
  struct Entry {
    std::string key;
    Items items;
  };
  void listen();

  std::optional<Entry> _entry;
  bool _listening = false;
  toolkit::async::ListenerHandle _revisionListener;
};

}  // namespace korvel::app
