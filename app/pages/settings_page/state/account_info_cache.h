#pragma once

// SettingsAccountInfoCache: the last account info the settings page showed and the account
// revision it belongs to. One per process, shared by every settings page: a page opened
// again shows the card at once while its fresh request runs. Info of another revision is
// never shown; it is dropped before each use and whenever the revision changes.
//
//   SettingsAccountInfoCache& cache = SettingsAccountInfoCache::instance();
//   cache.dropIfForeign(MyAPI::accountRevision().value());
//   if (const AccountInfo* info = cache.info()) ... draw the card ...

#include <optional>

#include "app/models/account_info.h"

namespace korvel::app {

class SettingsAccountInfoCache {
 public:
  static SettingsAccountInfoCache& instance();

  // The cached info; null when none.
  const AccountInfo* info() const { return _info ? &*_info : nullptr; }
  std::optional<int> revision() const { return _revision; }

  void remember(AccountInfo info, int revision) {
    _info = std::move(info);
    _revision = revision;
  }
  void drop() {
    _info.reset();
    _revision.reset();
  }
  // Drops the info unless it belongs to `currentRevision`.
  void dropIfForeign(int currentRevision) {
    if (_revision != currentRevision) drop();
  }

 private:
  SettingsAccountInfoCache() = default;
  std::optional<AccountInfo> _info;
  std::optional<int> _revision;
};

}  // namespace korvel::app
