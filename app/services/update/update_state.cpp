#include "app/services/update/update_state.h"

#include <regex>

#include "app/services/preferences/preferences.h"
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

AppUpdateFlow& AppUpdateFlow::instance() {
  static auto* flow = new AppUpdateFlow();
  return *flow;
}

void AppUpdateFlow::ensureChecked() {
  if (_state.value().phase != UpdatePhase::idle || _checked) return;
  _checked = true;
}

void AppUpdateFlow::dismiss() {
  UpdateState next = _state.value();
  switch (next.phase) {
    case UpdatePhase::downloading: cancelDownload(); return;
    case UpdatePhase::available:
    case UpdatePhase::ready:
      if (next.offer) storeDismissed(next.offer->version);
      next.dismissed = true;
      _state.setValue(std::move(next));
      return;
    case UpdatePhase::upToDate: _state.setValue(UpdateState{}); return;
    case UpdatePhase::failed:
      if (next.failedStep == "check") _state.setValue(UpdateState{});
      return;
    default: return;
  }
}

void AppUpdateFlow::cancelDownload() {
  UpdateState next = _state.value();
  if (next.phase != UpdatePhase::downloading) return;
  next.phase = next.offer ? UpdatePhase::available : UpdatePhase::idle;
  if (next.offer && next.trigger == UpdateCheckOrigin::automatic) {
    next.dismissed = true;
    storeDismissed(next.offer->version);
  }
  _state.setValue(std::move(next));
}

toolkit::async::Future<bool> AppUpdateFlow::isDismissed(std::string version) {
  return Preferences::getInstance().then([version](const std::shared_ptr<Preferences>& prefs) {
    const std::optional<std::string> stored = prefs ? prefs->getString(kDismissedVersionKey) : std::nullopt;
    if (!stored) return false;
    if (*stored == version) return true;
    const std::optional<AppVersion> s = AppVersion::tryParse(*stored);
    const std::optional<AppVersion> v = AppVersion::tryParse(version);
    return s && v && AppVersion::compareFull(*s, *v) >= 0;
  });
}

void AppUpdateFlow::storeDismissed(std::string version) {
  Preferences::getInstance()
      .then([version](const std::shared_ptr<Preferences>& prefs) {
        if (prefs) prefs->setString(kDismissedVersionKey, version).ignore();
      })
      .ignore();
}

void AppUpdateFlow::reset() {
  _state.setValue(UpdateState{});
  _checked = false;
}

}  // namespace korvel::app
