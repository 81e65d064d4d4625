/*
 * Builds a command line that drops to an unprivileged user, starts headless Chromium through the
 * client and searches the DOM it prints for the page's title. The load time is the number in that
 * title, so starting the browser and the namespace command is not part of it. A temporary profile
 * lives for the length of the call and is deleted on every return path by its destructor.
 */
#include "testing/live/bench/browser_page_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "lib/text/number_text.h"

namespace korvel::testing::live {

namespace {

using runtime::Error;
using runtime::ErrorKind;
using namespace std::chrono_literals;

// The user the browser runs as: the sandbox wants no root, and the profile is its own.
constexpr uid_t kBrowserUser = 65534;
constexpr gid_t kBrowserGroup = 65534;
constexpr std::string_view kLoaded = "<title>loaded ";

// A fresh profile folder the browser's user owns, removed when the load ends.
class ProfileFolder {
 public:
  ProfileFolder() {
    // mkdtemp writes the final name over the X's in place, hence a writable string. If it fails,
    // _path stays empty, which the caller takes as having no folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-browser-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    _path = pattern;
    // mkdtemp gives the folder to the calling user with mode 0700, so without this change of owner
    // the browser's user could not enter it.
    if (::chown(_path.c_str(), kBrowserUser, kBrowserGroup) != 0) _path.clear();
  }
  ~ProfileFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing out of the
    // destructor.
    if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
  }
  ProfileFolder(const ProfileFolder&) = delete;
  ProfileFolder& operator=(const ProfileFolder&) = delete;
  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

}  // namespace

std::string browserUnavailable(const std::string& chromium) {
  if (::access(chromium.c_str(), X_OK) != 0) return chromium + " is not installed (scripts/setup installs chromium)";
  if (::access("/usr/bin/setpriv", X_OK) != 0) return "setpriv is missing";
  return {};
}

runtime::Result<double> loadPageInBrowser(const LiveClient& client, const BrowserLoad& load) {
  const ProfileFolder profile;
  if (profile.path().empty()) return Error::make(ErrorKind::other, "no profile folder for the browser");
  std::vector<std::string> argv{"/usr/bin/setpriv",
                                "--reuid=" + std::to_string(kBrowserUser),
                                "--regid=" + std::to_string(kBrowserGroup),
                                "--clear-groups",
                                "/usr/bin/env",
                                "HOME=" + profile.path(),
                                load.chromium,
                                "--headless",
                                "--user-data-dir=" + profile.path(),
                                "--no-first-run",
                                "--no-default-browser-check",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-extensions",
                                "--disable-sync"};
  if (!load.proxy.empty()) argv.push_back("--proxy-server=" + load.proxy);
  // Chromium honours this switch only when --user-data-dir is given too, as it is above.
  if (!load.pin.empty()) argv.push_back("--ignore-certificate-errors-spki-list=" + load.pin);
  argv.insert(argv.end(), {"--dump-dom", load.url});
  const netns::CommandResult ran = client.inClient(argv, 90s);
  const std::size_t at = ran.output.find(kLoaded);
  // A clean exit alone is not enough, because the browser can also dump an error page or a page
  // whose title was not set.
  if (!ran.ok() || at == std::string::npos) {
    return Error::make(ErrorKind::other, "the page did not load: " + ran.output.substr(0, 2000));
  }
  const std::size_t from = at + kLoaded.size();
  // The figure runs to the next '<': "<title>loaded 412.5</title>" gives "412.5". Were there no
  // '<', the huge length would make substr stop at the end of the output.
  const std::string figure = ran.output.substr(from, ran.output.find('<', from) - from);
  const std::optional<double> ms = text::realNumber(figure);
  if (!ms || *ms <= 0) return Error::make(ErrorKind::other, "the page's time is not a number: " + figure);
  return *ms;
}

}  // namespace korvel::testing::live
