#pragma once

// SuspendedService: a service of the account whose subscription ran out. It no longer
// connects; the backend keeps it for a while so that it can be restored by paying, or
// deleted. Read leniently from one element of the suspended-services list: absent texts read
// as empty, the tier as "shared", "free" or "personal", the restore deadline as a date in
// billing time (UTC+3) when it carries no zone.
//
//   SuspendedService s = SuspendedService::fromJson(element);
//   if (s.restoring()) showRefresh(); else if (s.canDelete()) offerDelete();

#include <optional>
#include <string>
#include <vector>

#include "app/models/billing_time.h"
#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

class SuspendedService {
 public:
  static SuspendedService fromJson(const json::Json& value);
  // Each object element of a list; other elements are left out.
  static std::vector<SuspendedService> listFromJson(const json::Json& list);

  const std::string& id() const { return _id; }
  // "shared", "free" or "personal".
  const std::string& normalizedTier() const { return _tier; }
  const std::string& label() const { return _label; }
  const std::string& locationName() const { return _locationName; }
  const std::string& country() const { return _country; }
  const std::string& flag() const { return _flag; }
  const std::string& location() const { return _location; }
  const std::string& ipv4() const { return _ipv4; }
  const std::optional<time::MicroTime>& restoreUntil() const { return _restoreUntil; }
  const std::string& price() const { return _price; }
  const std::string& currency() const { return _currency; }
  const std::string& renewalAction() const { return _renewalAction; }
  // A payment was made and the service is being restored.
  bool restoring() const { return _renewalAction == "restoring"; }
  bool canDelete() const { return _canDelete; }

  bool operator==(const SuspendedService&) const = default;

 private:
  std::string _id;
  std::string _tier = "personal";
  std::string _label;
  std::string _locationName;
  std::string _country;
  std::string _flag;
  std::string _location;
  std::string _ipv4;
  std::optional<time::MicroTime> _restoreUntil;
  std::string _price;
  std::string _currency;
  std::string _renewalAction;
  bool _canDelete = true;
};

// The price as shown: empty for a blank price; a decimal price without decimals when whole,
// else with two; a text that is no number as it stands (trimmed); then " " and the currency
// when there is one.
std::string tidyServicePrice(const std::string& price, const std::string& currency);

}  // namespace korvel::app
