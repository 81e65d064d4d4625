/*
 * Decides which links may reach the desktop's opener and starts it for those. launch accepts web
 * and mail links; launchExternal tries the proxy-link check first and hands everything else to
 * launch, which applies its own check. Refused or started, the result is answered through the
 * executor.
 */
#include "platform/plugins/url_launcher/linux_url_launcher.h"

#include <optional>

#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

bool isLaunchableUrl(const std::string& url) {
  // The parser refuses whitespace and control characters: they have no place in a link and
  // could split or bend what the opener sees.
  const std::optional<text::Url> link = text::Url::parse(url);
  if (!link) return false;
  const std::string& scheme = link->schemeLower();
  if (scheme == "http" || scheme == "https") return link->hasAuthority();
  // Needs at least one character after the colon: "mailto:" has 7 characters, which is not more
  // than 6 + 1.
  if (scheme == "mailto") return url.size() > scheme.size() + 1;
  return false;
}

bool isClientImportUrl(const std::string& url) {
  const std::optional<text::Url> link = text::Url::parse(url);
  if (!link) return false;
  const std::string& scheme = link->schemeLower();
  // Lowercasing keeps the scheme's length, so it serves as an offset into the original text. In
  // "vless:id@host" the three characters at 5 are ":id", so the link is refused.
  if (url.compare(scheme.size(), 3, "://") != 0) return false;
  return scheme == "ss" || scheme == "vless" || scheme == "vmess" || scheme == "trojan" || scheme == "hy2" ||
         scheme == "hysteria2";
}

LinuxUrlLauncher::LinuxUrlLauncher(toolkit::async::Executor& executor, std::shared_ptr<ProcessSpawner> spawner,
                                   LinuxUrlLauncherSettings settings)
    : _executor(executor), _spawner(std::move(spawner)), _settings(std::move(settings)) {}

toolkit::async::Future<bool> LinuxUrlLauncher::canLaunch(std::string url) {
  return answerWith(_executor, isLaunchableUrl(url));
}

toolkit::async::Future<bool> LinuxUrlLauncher::launch(std::string url) {
  if (!isLaunchableUrl(url)) {
    log::warning("url_launcher", "refused to open a link that is not http, https or mailto");
    return answerWith(_executor, false);
  }
  // True means the opener started, not that an application showed the link.
  const bool started = _spawner->spawn({_settings.opener, url});
  if (!started) log::warning("url_launcher", "could not start " + _settings.opener);
  return answerWith(_executor, started);
}

toolkit::async::Future<bool> LinuxUrlLauncher::launchExternal(std::string url) {
  if (!isClientImportUrl(url)) return launch(std::move(url));
  const bool started = _spawner->spawn({_settings.opener, url});
  if (!started) log::warning("url_launcher", "could not start " + _settings.opener);
  return answerWith(_executor, started);
}

}  // namespace korvel::plugins
