#pragma once

// DeviceLinks: the device-link code that waits to be confirmed on this (signed-in) device.
// A code is nine characters, "ABCD-EFGH", from the letters A-Z without I and O and the
// digits 2-9. It arrives from a link, an opened push or the pending-approval check, is kept
// in the preferences with the time it was set, and stays pending for 300 s; `latest`
// announces every code set, so the root state opens the device link page for it.
//
//   if (DeviceLinks::instance().consider(linkText)) return true;      // a device link
//   std::optional<std::string> code = co_await DeviceLinks::instance().pendingCode();
//   DeviceLinks::instance().latest().addListener(openPage);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class DeviceLinks {
 public:
  static constexpr std::string_view kPendingCodeKey = "device_link_pending_code";
  static constexpr std::string_view kPendingAtKey = "device_link_pending_at";
  static constexpr std::int64_t kFreshMillis = 300000;

  static DeviceLinks& instance();

  // The most recently set pending code, or none; told of every change.
  toolkit::async::ValueNotifier<std::optional<std::string>>& latest() { return _latest; }

  // The normalised code in typed text ("abcd efgh"), a web link to the own site's "/link"
  // or an app link "korvelvpn://link", both with the query parameter "code"; else none.
  static std::optional<std::string> codeFromText(std::optional<std::string_view> text);
  // White space removed, upper case, a hyphen after four when eight characters came
  // without one; the code when it has the code's shape, else none.
  static std::optional<std::string> _valid(std::optional<std::string_view> text);

  // Stores the code and the time, then announces it (again, when it is the same code).
  toolkit::async::Future<void> setPendingCode(std::string code);
  // The pending code while at most 300 s old; an older one (or one from the future) is
  // cleared. Storage failures answer none.
  toolkit::async::Future<std::optional<std::string>> pendingCode();
  toolkit::async::Future<void> clearPendingCode();
  // True when the text held a code, which is now pending.
  toolkit::async::Future<bool> consider(std::string text);

  // The clock the pending code's age is read against; unset: the system clock.
  void setClock(const time::Clock* clock) { _clock = clock; }
  // Forgets the announced code and the clock (tests, a new world).
  void reset();

 private:
  DeviceLinks() = default;
  std::int64_t nowMillis() const;

  toolkit::async::ValueNotifier<std::optional<std::string>> _latest;
  const time::Clock* _clock = nullptr;
};

}  // namespace korvel::app
