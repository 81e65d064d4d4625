/*
 * Answers the Windows questions of ShellPort by passing them to an in-memory port, and the desktop
 * questions from the session's application entries. desktopApplications stores its listing, and
 * desktopIconPng looks a program up there, lists again if it is absent, then finds the icon file
 * and draws it as PNG. The stored listing is shared between threads under one mutex, which is not
 * held while the disk is read.
 */
#include "platform/win/shell/desktop/linux_shell_port.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/files/path_text.h"
#include "platform/win/shell/desktop/desktop_applications.h"
#include "platform/win/shell/desktop/icon_file.h"
#include "platform/win/shell/desktop/icon_theme.h"

namespace korvel::platform::win {

namespace {

// The form a program key gives back: "/" for "\", folded as keys fold.
std::string foldedProgram(const std::string& path) {
  // Applied to both sides of a comparison, so the key "\opt\my tool\tool" meets the listed
  // "/opt/My Tool/tool".
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return lowerPathText(out);
}

// `_listed` is the only member changed after construction and is touched only under `_mutex`; the
// forwarded calls do not take the lock.
class LinuxShellPort final : public ShellPort {
 public:
  explicit LinuxShellPort(DesktopVariable variable)
      : _variable(std::move(variable)), _windowsPart(makeInMemoryShellPort()) {}

  std::string knownFolderPath(KnownFolder folder) override { return _windowsPart->knownFolderPath(folder); }
  WalkEnd walkFolder(const std::string& root, const std::function<bool(const FolderEntry&)>& visit) override {
    return _windowsPart->walkFolder(root, visit);
  }
  std::optional<std::string> shortcutTarget(const std::string& path) override {
    return _windowsPart->shortcutTarget(path);
  }
  std::optional<std::string> expandEnvironment(const std::string& text) override {
    return _windowsPart->expandEnvironment(text);
  }
  std::vector<std::uint32_t> processIds() override { return _windowsPart->processIds(); }
  std::optional<std::string> processImagePath(std::uint32_t id) override { return _windowsPart->processImagePath(id); }
  std::optional<VersionResource> versionResource(const std::string& path) override {
    return _windowsPart->versionResource(path);
  }
  bool fileExists(const std::string& path) override { return _windowsPart->fileExists(path); }
  std::optional<IconImage> extractIcon(const std::string& path, int index, int size) override {
    return _windowsPart->extractIcon(path, index, size);
  }
  std::optional<IconImage> fileIcon(const std::string& path) override { return _windowsPart->fileIcon(path); }
  std::optional<std::vector<std::uint8_t>> encodePng(const IconImage& icon) override {
    return _windowsPart->encodePng(icon);
  }

  // The result is built before the lock is taken, because the listing is then moved into `_listed`
  // and `apps` must not be read afterwards.
  std::optional<std::vector<LaunchableApplication>> desktopApplications() override {
    const DesktopSession session = DesktopSession::fromVariables(_variable);
    std::vector<DesktopApplication> apps = listDesktopApplications(session);
    std::vector<LaunchableApplication> out;
    out.reserve(apps.size());
    for (const DesktopApplication& app : apps) out.push_back({app.program, app.label});
    std::lock_guard lock(_mutex);
    _listed = std::move(apps);
    return out;
  }

  // A program that is nowhere listed costs a full listing on each call, since the miss itself is
  // not remembered.
  std::optional<std::vector<std::uint8_t>> desktopIconPng(const std::string& program, int size) override {
    const DesktopSession session = DesktopSession::fromVariables(_variable);
    std::optional<std::string> icon = iconOf(program);
    if (!icon) {
      // Not in the last listing (or none was made yet): look again.
      std::vector<DesktopApplication> apps = listDesktopApplications(session);
      {
        // The inner block releases the lock before iconOf takes it again; std::mutex is not
        // recursive, so holding it across that call could deadlock.
        std::lock_guard lock(_mutex);
        _listed = std::move(apps);
      }
      icon = iconOf(program);
    }
    // A listed program without an icon gives an empty string rather than none, so it ends here
    // without causing a second listing.
    if (!icon || icon->empty()) return std::nullopt;
    // Passing svgIconsSupported() keeps the search from settling on an SVG that could not be drawn
    // when a PNG or XPM exists.
    std::optional<std::string> file = findIconFile(session, *icon, size, svgIconsSupported());
    if (!file) return std::nullopt;
    return renderIconFileAsPng(*file, size);
  }

 private:
  // The Icon value of the first listed application of the program: the exact path first, then
  // the program a key was made from.
  std::optional<std::string> iconOf(const std::string& program) {
    // The icon is returned as a copy, so it stays valid when another thread replaces `_listed`.
    std::lock_guard lock(_mutex);
    for (const DesktopApplication& app : _listed) {
      if (app.program == program) return app.icon;
    }
    // Folding can make two programs equal, such as "/opt/Tool" and "/opt/tool". The whole list is
    // therefore tried for the exact path first, or an earlier near match would hide the right one.
    const std::string folded = foldedProgram(program);
    for (const DesktopApplication& app : _listed) {
      if (foldedProgram(app.program) == folded) return app.icon;
    }
    return std::nullopt;
  }

  DesktopVariable _variable;
  std::unique_ptr<ShellPort> _windowsPart;
  std::mutex _mutex;
  std::vector<DesktopApplication> _listed;
};

}  // namespace

std::unique_ptr<ShellPort> makeLinuxShellPort(DesktopVariable variable) {
  return std::make_unique<LinuxShellPort>(std::move(variable));
}

}  // namespace korvel::platform::win
