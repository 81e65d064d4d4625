#pragma once

// PurchasedServiceIntent: the service the user has just paid for, so the home screen can
// select it as soon as it appears in the account's service list. Kept in memory and under
// "purchased_service_intent.v1" as {"service_id", "owner", "at"}; an intent counts for 72
// hours (the end included) and only for its owner.
//
//   PurchasedServiceIntent::instance().remember(serviceId, ownerClaim);
//   if (auto id = PurchasedServiceIntent::instance().pendingFor(owner)) select(*id);
//
// Listeners hear of every change. Storage failures are swallowed: memory stays as set.

#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class PurchasedServiceIntent : public toolkit::async::ChangeNotifier {
 public:
  static constexpr const char* kPreferenceKey = "purchased_service_intent.v1";

  static PurchasedServiceIntent& instance();

  // Blank ids change nothing. The future ends when the write has ended (never fails).
  toolkit::async::Future<void> remember(std::string serviceId, std::string owner);
  std::optional<std::string> pendingFor(const std::string& owner) const;
  // Clears the intent when it is the given service's (or any, without an id) and removes
  // the key.
  toolkit::async::Future<void> forget(std::optional<std::string> serviceId = std::nullopt);
  // Once per process; keeps an intent remembered meanwhile.
  toolkit::async::Future<void> load();

  const std::optional<std::string>& serviceId() const { return _serviceId; }
  const std::string& owner() const { return _owner; }
  const std::optional<time::WallTime>& rememberedAt() const { return _at; }

 private:
  toolkit::async::Task<> write(std::string text);
  toolkit::async::Task<> removeKey();
  toolkit::async::Task<> loadTask();

  std::optional<std::string> _serviceId;
  std::string _owner;
  std::optional<time::WallTime> _at;
  bool _loaded = false;
  toolkit::async::Future<void> _loading;
};

}  // namespace korvel::app
