#pragma once

// NopayDoorList: the process's doors. The server's doors (from the last start reply), the
// TXT record's doors, the built-in hosts and the signed domain configuration's door hosts
// merge into one list, trusted doors only, each host once, in that order of sources. The
// merged list is offered only once the server has given doors (`doors`); until then, and
// until a start reply without doors has been recorded, the fallback list holds the
// built-in fallback hosts and the configuration's doors.
//
//   auto list = NopayDoorList::create(context);
//   co_await list->load();                                   // the cache of the last run
//   co_await list->update(start.doors, start.doorsScope);   // after each start
//   list->refreshFromDns(resolver).ignore();                // at restore and resume
//
// The cache goes to the preferences and the pins to secure storage; writes run one after
// the other in the order they were made, each writing the list as it is when it runs, so a
// later state is never overwritten by an earlier one that completed late. Runs on the app's
// event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/doors/dns/nopay_txt_lookup.h"
#include "app/features/nopay/doors/door/door.h"
#include "app/features/nopay/doors/door/nopay_door_trust.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/doors/list/nopay_door_cache.h"
#include "app/features/nopay/doors/pins/nopay_door_pins.h"
#include "app/services/preferences/preferences.h"
#include "lib/time/clock.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct NopayDoorListContext {
  std::shared_ptr<const NopayDoorTrust> trust;
  // Empty: Preferences::getInstance().
  std::function<toolkit::async::Future<std::shared_ptr<Preferences>>()> preferences;
  // Where the pins are kept; null: the pins live only in memory.
  std::shared_ptr<plugins::SecureStorage> secureStorage;
  // Wall time of the saved-at stamps and the TXT age; null: the current executor's clock.
  const time::Clock* clock = nullptr;
};

class NopayDoorList : public std::enable_shared_from_this<NopayDoorList> {
 public:
  static constexpr std::string_view kCacheKey = "nopay_doors_cache";
  static constexpr std::string_view kPinsKey = "nopay.door_pins";
  static constexpr std::int64_t kDefaultTtlS = 3600;
  static constexpr time::Duration kTxtMaxAge = std::chrono::seconds(3600);

  // Made shared: its waits hold it.
  static std::shared_ptr<NopayDoorList> create(NopayDoorListContext context);
  explicit NopayDoorList(NopayDoorListContext context);

  // Reads the cache (and the pins) into the list, then syncs the pins. Never fails; may be
  // called again, each call reading anew.
  toolkit::async::Future<void> load();
  // The merged list while the server has given doors, else empty.
  std::vector<Door> doors() const;
  bool serverGaveDoors() const { return !_serverDoors.empty(); }
  // Empty once a start reply without doors was recorded; else the merged list with the
  // four built-in fallback hosts.
  std::vector<Door> fallbackDoors() const;
  // After a successful start: its doors and scope, saved now; waits for the cache write.
  toolkit::async::Future<void> update(std::vector<Door> doors, NopayDoorsScope scope);
  // Fetches the TXT record when the server has given doors and the TXT doors are stale.
  // Never fails; a failed fetch leaves txtAt as it was.
  toolkit::async::Future<void> refreshFromDns(std::shared_ptr<NopayTxtLookup> resolver);
  // The trusted doors a TXT record text names, duplicates kept.
  std::vector<Door> parseTxt(std::string_view text) const;
  // Replaces the TXT doors, stamps them now and starts the cache write.
  void updateFromTxt(std::string_view text);
  bool txtIsStale() const;

  // The write of the cache and pins that was started last (complete when none ran).
  toolkit::async::Future<void> pendingWrites() const;

  const std::vector<Door>& serverDoors() const { return _serverDoors; }
  const std::vector<Door>& txtDoors() const { return _txtDoors; }
  std::optional<time::WallTime> txtAt() const { return _txtAt; }
  std::optional<time::WallTime> savedAt() const { return _savedAt; }
  NopayDoorsScope scope() const { return _scope; }
  std::int64_t ttlS() const { return _ttlS; }
  const std::shared_ptr<NopayDoorPins>& pins() const { return _pins; }
  const NopayDoorTrust& trust() const { return *_context.trust; }

 private:
  std::vector<Door> collectTrustedDoors(const std::vector<std::string>& builtInHosts) const;
  void syncPins();
  void persist();
  NopayDoorCacheRecord record() const;
  time::WallTime wallNow() const;
  toolkit::async::Future<std::shared_ptr<Preferences>> preferences() const;

  static toolkit::async::Task<> loadTask(std::shared_ptr<NopayDoorList> self);
  static toolkit::async::Task<> writeTask(std::shared_ptr<NopayDoorList> self, toolkit::async::Future<void> before);
  static toolkit::async::Task<> refreshTask(std::shared_ptr<NopayDoorList> self, std::shared_ptr<NopayTxtLookup> resolver);
  static toolkit::async::Task<> updateTask(std::shared_ptr<NopayDoorList> self, toolkit::async::Future<void> write);

  NopayDoorListContext _context;
  std::vector<Door> _serverDoors;
  std::vector<Door> _txtDoors;
  std::optional<time::WallTime> _txtAt;
  std::optional<time::WallTime> _savedAt;
  NopayDoorsScope _scope = NopayDoorsScope::nopay;
  std::int64_t _ttlS = kDefaultTtlS;
  std::shared_ptr<NopayDoorPins> _pins = std::make_shared<NopayDoorPins>();
  toolkit::async::Future<void> _lastWrite;
};

}  // namespace korvel::app
