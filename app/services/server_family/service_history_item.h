#pragma once

// ServiceHistoryItem: one service the account has had (running, waiting for payment,
// suspended, cancelled, or of a state the app does not know), read leniently from one
// element of the service history: every text is the value's text form, trimmed, empty when
// missing; dates are service dates (parseServiceDate), none when missing or unreadable.
//
//   ServiceHistoryItem item = ServiceHistoryItem::fromJson(element, now);
//   if (item.isCanceled() && item.canRestore()) offerRestore(item.id());
//   if (item.payable()) pay(*item.pendingOrder());
//
// The element read is kept (`source`), so a list can be stored as received and read again.

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/pending_order.h"
#include "app/services/server_family/service_history_event.h"
#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

class ServiceHistoryItem {
 public:
  // `now` decides whether a cancelled service without its own "can_restore" is still paid.
  static ServiceHistoryItem fromJson(const json::Json& value, time::MicroTime now);

  const std::string& id() const { return _id; }
  // "shared", "free" or "personal".
  const std::string& tier() const { return _tier; }
  const std::string& ipv4() const { return _ipv4; }
  const std::string& label() const { return _label; }
  const std::string& locationName() const { return _locationName; }
  const std::string& country() const { return _country; }
  const std::string& flag() const { return _flag; }
  // Lower-cased: "active", "past_due", "pending", "suspended", "canceled" or another.
  const std::string& status() const { return _status; }
  // "forever": true only for the JSON boolean true.
  // (Named so: Qt defines a macro "forever".)
  bool foreverFlag() const { return _forever; }
  const std::optional<time::MicroTime>& dateAdded() const { return _dateAdded; }
  const std::optional<time::MicroTime>& paidUntil() const { return _paidUntil; }
  const std::optional<time::MicroTime>& dateSuspended() const { return _dateSuspended; }
  const std::optional<time::MicroTime>& restoreUntil() const { return _restoreUntil; }
  const std::optional<time::MicroTime>& dateCanceled() const { return _dateCanceled; }
  const std::optional<std::string>& endReason() const { return _endReason; }
  // None: the backend did not say.
  const std::optional<bool>& canDelete() const { return _canDelete; }
  bool canRestore() const { return _canRestore; }
  // "pending_order" when it is an object.
  const std::optional<PendingOrder>& pendingOrder() const { return _pendingOrder; }
  // The readable events, oldest first.
  const std::vector<ServiceHistoryEvent>& events() const { return _events; }
  // The element this item was read from.
  const json::Json& source() const { return _source; }

  bool isActive() const { return _status == "active" || _status == "past_due"; }
  bool isSuspended() const { return _status == "suspended"; }
  bool isCanceled() const { return _status == "canceled"; }
  bool isPending() const { return _status == "pending"; }
  bool hasKnownStatus() const { return isActive() || isSuspended() || isCanceled() || isPending(); }
  // Pending, with a pending order of its own (its service id is this id) that has an invoice.
  bool payable() const;
  // `tier` when it is "shared", "free" or "personal", else "personal".
  std::string normalizedTier() const;
  // `forever`, or a paid-until date that marks a service without end.
  bool isForever() const;

 private:
  std::string _id;
  std::string _tier = "personal";
  std::string _ipv4;
  std::string _label;
  std::string _locationName;
  std::string _country;
  std::string _flag;
  std::string _status;
  bool _forever = false;
  std::optional<time::MicroTime> _dateAdded;
  std::optional<time::MicroTime> _paidUntil;
  std::optional<time::MicroTime> _dateSuspended;
  std::optional<time::MicroTime> _restoreUntil;
  std::optional<time::MicroTime> _dateCanceled;
  std::optional<std::string> _endReason;
  std::optional<bool> _canDelete;
  bool _canRestore = false;
  std::optional<PendingOrder> _pendingOrder;
  std::vector<ServiceHistoryEvent> _events;
  json::Json _source;
};

}  // namespace korvel::app
