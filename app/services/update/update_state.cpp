#include "app/services/update/update_state.h"

#include <algorithm>
#include <regex>

#include "lib/text/trim.h"

namespace korvel::app {

std::string_view updatePhaseName(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::idle: return "idle";
    case UpdatePhase::checking: return "checking";
    case UpdatePhase::upToDate: return "upToDate";
    case UpdatePhase::available: return "available";
    case UpdatePhase::downloading: return "downloading";
    case UpdatePhase::ready: return "ready";
    case UpdatePhase::installing: return "installing";
    case UpdatePhase::failed: return "failed";
  }
  return "idle";
}

std::string_view updateOfferTargetName(UpdateOfferTarget target) {
  switch (target) {
    case UpdateOfferTarget::appStore: return "appStore";
    case UpdateOfferTarget::testFlight: return "testFlight";
    case UpdateOfferTarget::googlePlay: return "googlePlay";
    case UpdateOfferTarget::download: return "download";
  }
  return "download";
}

std::string_view updateCheckOriginName(UpdateCheckOrigin origin) {
  switch (origin) {
    case UpdateCheckOrigin::automatic: return "auto";
    case UpdateCheckOrigin::manual: return "manual";
    case UpdateCheckOrigin::menu: return "menu";
  }
  return "auto";
}

std::string_view updateInstallMethodName(UpdateInstallMethod method) {
  switch (method) {
    case UpdateInstallMethod::innoSilent: return "innoSilent";
    case UpdateInstallMethod::macOpenDmg: return "macOpenDmg";
    case UpdateInstallMethod::linuxPackage: return "linuxPackage";
    case UpdateInstallMethod::linuxRepoCommand: return "linuxRepoCommand";
  }
  return "innoSilent";
}

std::string UpdateOffer::label(std::string_view clientVersion) const {
  const std::optional<AppVersion> offered = AppVersion::tryParse(version);
  if (!offered) return version;
  std::string dotted =
      std::to_string(offered->major) + "." + std::to_string(offered->minor) + "." + std::to_string(offered->patch);
  const std::optional<AppVersion> client = AppVersion::tryParse(clientVersion);
  if (offered->build && client && AppVersion::compareMarketing(*offered, *client) == 0) {
    dotted += " (" + std::to_string(*offered->build) + ")";
  }
  return dotted;
}

std::optional<double> UpdateState::progress() const {
  if (total < 1) return std::nullopt;
  const double ratio = static_cast<double>(received) / static_cast<double>(total);
  return std::clamp(ratio, 0.0, 1.0);
}

UpdateState UpdateState::copyWith(const UpdateStateChange& change) const {
  UpdateState next = *this;
  if (change.phase) next.phase = *change.phase;
  if (change.offer) next.offer = *change.offer;
  if (change.trigger) next.trigger = *change.trigger;
  if (change.received) next.received = *change.received;
  if (change.total) next.total = *change.total;
  if (change.method) next.method = *change.method;
  if (change.vpnConnected) next.vpnConnected = *change.vpnConnected;
  if (change.dismissed) next.dismissed = *change.dismissed;
  next.failure = change.failure;
  if (!change.failure) {
    next.failedStep.reset();
  } else if (change.failedStep) {
    next.failedStep = change.failedStep;
  }
  return next;
}

std::string UpdateState::toString() const {
  std::string out = "UpdateState(";
  out += updatePhaseName(phase);
  out += ", ";
  out += offer ? offer->version : std::string("null");
  out += ", ";
  out += updateCheckOriginName(trigger);
  out += ", " + std::to_string(received) + "/" + std::to_string(total) + ", ";
  out += failedStep ? *failedStep : std::string("null");
  out += " ";
  out += failure ? std::string(updateFailureKindName(failure->kind)) : std::string("null");
  out += ", ";
  out += method ? std::string(updateInstallMethodName(*method)) : std::string("null");
  out += ")";
  return out;
}

std::string UpdateState::stepKey() const {
  return std::string(updatePhaseName(phase)) + "|" + (offer ? offer->version : std::string("null"));
}

std::optional<AppVersion> AppVersion::tryParse(std::string_view text) {
  static const std::regex pattern(R"(^v?(\d{1,9})(?:\.(\d{1,9}))?(?:\.(\d{1,9}))?(?:\+(\d{1,9}))?$)");
  const std::string trimmed(text::trim(text));
  std::smatch m;
  if (!std::regex_match(trimmed, m, pattern)) return std::nullopt;
  AppVersion v;
  v.major = std::stoi(m[1].str());
  if (m[2].matched) v.minor = std::stoi(m[2].str());
  if (m[3].matched) v.patch = std::stoi(m[3].str());
  if (m[4].matched) v.build = std::stoi(m[4].str());
  return v;
}

int AppVersion::compareMarketing(const AppVersion& a, const AppVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  return 0;
}

int AppVersion::compareFull(const AppVersion& a, const AppVersion& b) {
  const int marketing = compareMarketing(a, b);
  if (marketing != 0 || !a.build || !b.build) return marketing;
  if (*a.build == *b.build) return 0;
  return *a.build < *b.build ? -1 : 1;
}

bool dismissalCovers(std::string_view stored, std::string_view offered) {
  const std::optional<AppVersion> s = AppVersion::tryParse(stored);
  const std::optional<AppVersion> o = AppVersion::tryParse(offered);
  if (!s || !o) return false;
  const int marketing = AppVersion::compareMarketing(*o, *s);
  if (marketing < 0) return true;
  if (marketing > 0) return false;
  return !o->build || !s->build || *o->build <= *s->build;
}

}  // namespace korvel::app
