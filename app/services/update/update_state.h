#pragma once

// The updater's observable state as the home screen's update banner, the settings' update
// tile and the tray read it: the phase, the offer, what started the check, the failed step
// and whether the offer was dismissed; AppVersion to compare offered and stored versions.
// AppUpdateFlow (app_update_flow.h, included at the end) is the updater that publishes it.
//
//   AppUpdateFlow& flow = AppUpdateFlow::instance();
//   auto handle = flow.state().addScopedListener([&] { redraw(flow.state().value()); });

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/update/failure/update_failure.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

enum class UpdatePhase { idle, checking, upToDate, available, downloading, ready, installing, failed };
enum class UpdateOfferTarget { appStore, testFlight, googlePlay, download };
// What started the check: the automatic schedule, the user, or the menu.
enum class UpdateCheckOrigin { automatic, manual, menu };

// How a downloaded update installs; on Windows always innoSilent (the installer run silently).
enum class UpdateInstallMethod { innoSilent, macOpenDmg, linuxPackage, linuxRepoCommand };

std::string_view updatePhaseName(UpdatePhase phase);
std::string_view updateOfferTargetName(UpdateOfferTarget target);
std::string_view updateCheckOriginName(UpdateCheckOrigin origin);
std::string_view updateInstallMethodName(UpdateInstallMethod method);

struct UpdateOffer {
  std::string version;
  UpdateOfferTarget target = UpdateOfferTarget::download;
  std::string link;
  // The offered version in dotted form ("1.4.0"), with its build in parentheses when its
  // marketing version equals the client's ("1.4.0 (52)"); the raw version text when it does
  // not parse.
  std::string label(std::string_view clientVersion) const;
  bool operator==(const UpdateOffer&) const = default;
};


// The fields copyWith may set; an unset one keeps the current value (but see copyWith).
struct UpdateStateChange {
  std::optional<UpdatePhase> phase;
  std::optional<std::optional<UpdateOffer>> offer;
  std::optional<UpdateCheckOrigin> trigger;
  std::optional<std::int64_t> received;
  std::optional<std::int64_t> total;
  std::optional<UpdateFailure> failure;
  std::optional<std::string> failedStep;
  std::optional<std::optional<UpdateInstallMethod>> method;
  std::optional<bool> vpnConnected;
  std::optional<bool> dismissed;
};

// One immutable snapshot of where the update stands; the updater publishes a new one on
// every change. The resting value is the default one.
struct UpdateState {
  UpdatePhase phase = UpdatePhase::idle;
  std::optional<UpdateOffer> offer;
  UpdateCheckOrigin trigger = UpdateCheckOrigin::automatic;
  // Bytes downloaded so far, and to download (0 while the size is unknown).
  std::int64_t received = 0;
  std::int64_t total = 0;
  std::optional<UpdateFailure> failure;
  // The step that failed ("check", "download", "install").
  std::optional<std::string> failedStep;
  std::optional<UpdateInstallMethod> method;
  // A tunnel is up: installing will interrupt it.
  bool vpnConnected = false;
  // The offer can be downloaded and installed inside the app.
  bool installableInApp = false;
  bool dismissed = false;

  // received / total clamped to 0..1; none while total is below 1.
  std::optional<double> progress() const;
  // A copy with the given fields. The failure is cleared unless one is given, and with it the
  // failed step; a given failure takes the given step, else keeps the current one. Whether
  // the offer installs in the app is always kept.
  UpdateState copyWith(const UpdateStateChange& change) const;
  // "UpdateState(phase, version, trigger, received/total, step kind, method)", for logs.
  std::string toString() const;
  // The phase's name, "|" and the offered version ("null" without an offer).
  std::string stepKey() const;
  bool operator==(const UpdateState&) const = default;
};

struct AppVersion {
  int major = 0, minor = 0, patch = 0;
  std::optional<int> build;
  // An optional "v", one to three numbers joined by dots (missing ones count as 0) and an
  // optional build after "+", after trimming.
  static std::optional<AppVersion> tryParse(std::string_view text);
  // The three marketing numbers in order: negative, zero or positive.
  static int compareMarketing(const AppVersion& a, const AppVersion& b);
  // As compareMarketing; when equal, the builds when both have one.
  static int compareFull(const AppVersion& a, const AppVersion& b);
};

// Whether an automatic offer of `offered` is hidden by a dismissal stored for `stored`: the
// stored version is not older (a lower marketing version; or the same one where the offer or
// the stored version has no build, or the offer's build is not higher). Unparseable: no.
bool dismissalCovers(std::string_view stored, std::string_view offered);

// What one update check found: the offer (none when nothing newer is published), whether
// the sources could be read (or an offer was found anyway), and whether this copy checks
// for updates at all.
struct UpdateCheckResult {
  std::optional<UpdateOffer> offer;
  bool ok = false;
  bool supported = true;
};

}  // namespace korvel::app

// The updater itself, for the screens that read this state and drive it.
#include "app/services/update/app_update_flow.h"  // IWYU pragma: export
