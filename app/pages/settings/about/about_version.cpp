/*
 * Loads the package information and turns it into the version label, with a failed load or a blank
 * version both ending as none.
 */
#include "app/pages/settings/about/about_version.h"

#include "app/services/api/client_identity.h"
#include "app/services/update/version_label.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<std::optional<std::string>> loadTask() {
  try {
    // The version is read only after this load finishes. Catching its failure here means the
    // awaiting page needs no error handling.
    co_await ClientIdentity::load();
  } catch (...) {
    co_return std::nullopt;
  }
  const std::string_view version = text::trim(ClientIdentity::version());
  if (version.empty()) co_return std::nullopt;
  co_return versionLabel(version);
}

}  // namespace

std::string aboutVersionLine(const std::string& versionText, const std::optional<std::string>& version) {
  // The trailing space stays, so callers comparing the line must expect "Version ".
  if (!version) return versionText + " ";
  // Left-to-right marks around it, so a right-to-left line keeps "2.4.0 (118)" in its order.
  return versionText + " \u200E" + *version + "\u200E";
}

toolkit::async::Future<std::optional<std::string>> loadAboutVersion() { return loadTask().future(); }

}  // namespace korvel::app
