#pragma once

// What the consoles page asks of other subsystems, replaceable in tests.
//
//   tvConsolesBackend().bind();                                  // the smart-DNS bind
//   tvConsolesBackend().recordSetting("lan_proxy_hotspot", true); // a setting-change event
//   ScopedTvConsolesBackend scoped({.bind = fakeBind});          // unset members keep theirs

#include <functional>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct TvConsolesBackend {
  std::function<toolkit::async::Future<DataOrFailure<json::Json>>()> bind;
  // Records the change of a setting as a user-action event.
  std::function<void(const std::string& setting, bool value)> recordSetting;

  // The smart-DNS bind of smart_dns.h; setting changes are recorded nowhere until the app's
  // user-action events install a recorder.
  static TvConsolesBackend standard();
};

TvConsolesBackend& tvConsolesBackend();

class ScopedTvConsolesBackend {
 public:
  explicit ScopedTvConsolesBackend(TvConsolesBackend backend);
  ~ScopedTvConsolesBackend();
  ScopedTvConsolesBackend(const ScopedTvConsolesBackend&) = delete;
  ScopedTvConsolesBackend& operator=(const ScopedTvConsolesBackend&) = delete;

 private:
  TvConsolesBackend _previous;
};

}  // namespace korvel::app
