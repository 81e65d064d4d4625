#include "platform/plugins/url_launcher/linux_url_launcher.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "lib/log/log.h"
#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

bool isLaunchableUrl(const std::string& url) {
  // Whitespace and control characters have no place in a link; they also could split or
  // bend what the opener sees.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) return false;
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string_view rest = std::string_view(url).substr(colon + 1);
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
  if (scheme == "mailto") return !rest.empty();
  return false;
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
  const bool started = _spawner->spawn({_settings.opener, url});
  if (!started) log::warning("url_launcher", "could not start " + _settings.opener);
  return answerWith(_executor, started);
}

}  // namespace korvel::plugins
