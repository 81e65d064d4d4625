#pragma once

// The save of the location split page: the check that every destination is chosen, the
// checks of protected and unavailable destinations, the per-device copy, PUT
// "/split-tunneling" (skipped for an unchanged configuration), the backend's revision, the
// application presets on the device, the caches that hold the old routing, the reconnect of
// a running tunnel and the page's close with the saved configuration. All of it runs inside
// one owned configuration-apply attempt of the tunnel controller (65 s); when the running
// tunnel does not come back, the page restarts it itself (restart/split_tunnel_restart.h).
//
//   page.saving ? nullptr : [&] { saveLocationSplit(page).ignore(); }   // the main button
//
// A save that loses its currency (another account or session, a newer save, a newer connect,
// the opener's data stale, the page gone) ends silently.

#include <string>

#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/split_intent/location_split_request.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Bounds of a save besides the apply attempt's own 65 s (the backend call's 90 s is the
// request's own).
inline constexpr int kSplitSaveStatusPolls = 24;
inline constexpr time::Duration kSplitSaveStatusPollInterval = std::chrono::milliseconds(250);

// Completes when the save and any fall-back restart ended; never fails.
toolkit::async::Task<void> saveLocationSplit(LocationSplitPageState& page);

// The translated text of a backend refusal: the error code's key, the protected target of
// "split_block_protected" (the part of the message after its last ": "), else
// "location_split_save_failed".
std::string splitSaveErrorText(const SplitRequestRejected& rejected, const LocationSplitPageState& page);
// The translation key for a refusal's error code ("location_split_save_failed" for an
// unknown or missing code).
std::string splitSaveErrorKeyForCode(const std::optional<std::string>& code);

// Raised inside a save when the running tunnel does not come back with the saved routes.
class SplitRoutesReconnectFailed : public toolkit::async::AppException {
 public:
  SplitRoutesReconnectFailed() : AppException("SplitRoutesReconnectFailed", "Split routes reconnect failed") {}
};

}  // namespace korvel::app
