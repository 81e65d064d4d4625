#pragma once

// UpdateCheck: is a newer release published for this copy, and if so what is the offer? On
// Windows the answer comes from the release manifest on the update bucket or its site mirror
// (UpdateEndpoints), read here without its signature: the check only decides whether to
// offer; the download reads the manifest again with its signature. A fetched manifest is
// kept for 4 hours in "update_check_sources_v1"; a forced check fetches anyway.
//
//   UpdateCheckResult r = co_await UpdateCheck::check(/*force=*/true);
//   if (r.offer) ...;                       // r.ok: the sources could be read
//   co_await UpdateCheck::isDismissed("2.5.0");
//
// Dismissal memory: "update_banner_dismissed_version" holds the version dismissed last;
// an offer not newer than it counts as dismissed.

#include <optional>
#include <string>

#include "app/services/update/update_state.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ReleaseManifest;

class UpdateCheck {
 public:
  static constexpr const char* kSourcesKey = "update_check_sources_v1";
  static constexpr auto kSourcesFreshness = std::chrono::seconds(14400);

  // Never fails: an error answers no offer, not ok.
  static toolkit::async::Future<UpdateCheckResult> check(bool force = false);
  // Whether this copy checks for updates (the tray offers its check item then): the Windows
  // build always does.
  static toolkit::async::Future<bool> isSupported() { return toolkit::async::makeReadyFuture(true); }

  static toolkit::async::Future<bool> isDismissed(std::string version);
  static void dismiss(std::string version);

  // The Windows offer: the manifest's version for "KorvelVPN-Setup.exe" when it parses and is
  // newer than the app's (full comparison), linked to the site's "/download/windows".
  static std::optional<UpdateOffer> updateOffer(const ReleaseManifest& manifest, const std::string& appVersion,
                                                std::string siteBase);

 private:
  static toolkit::async::Task<UpdateCheckResult> run(bool force);
  static toolkit::async::Task<std::optional<json::Json>> sources(bool force, bool preferMirror);
};

}  // namespace korvel::app
