/*
 * Keeps one process-wide plugin source, asks it afresh for every share, and turns the outcome into
 * a name for event records.
 */
#include "app/widgets/share/system_share_sheet.h"

#include <utility>

namespace korvel::app {

namespace {

SystemShareSheet::Source& source() {
  // Built on first use and empty until setSource() runs.
  static SystemShareSheet::Source installed;
  return installed;
}

}  // namespace

void SystemShareSheet::setSource(Source s) { source() = std::move(s); }

toolkit::async::Future<plugins::ShareResult> SystemShareSheet::share(plugins::ShareRequest request) {
  // An empty source and one that returns null end alike, in a future already completed with
  // `unavailable`.
  const std::shared_ptr<plugins::Sharing> sharing = source() ? source()() : nullptr;
  if (!sharing) return toolkit::async::makeReadyFuture(plugins::ShareResult::unavailable);
  return sharing->share(std::move(request));
}

std::string SystemShareSheet::resultName(plugins::ShareResult result) {
  switch (result) {
    case plugins::ShareResult::shared: return "success";
    case plugins::ShareResult::dismissed: return "dismissed";
    case plugins::ShareResult::unavailable: return "unavailable";
  }
  return "unavailable";
}

}  // namespace korvel::app
