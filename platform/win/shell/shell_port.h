#pragma once

// What the installed-programs list needs of the shell: known folders, walking a folder
// tree, shortcut targets, environment expansion, the running processes' image paths, file
// version resources, file existence and icons (extracted as pixels, encoded as PNG).
//
// Shell, shortcuts and version resources are Windows'; the sim stands in for them (a virtual
// file system of programs and shortcuts with processes, version resources and icons). A Linux
// desktop keeps its own list of applications instead: the Linux shell
// (desktop/linux_shell_port.h) has no Start menu and answers desktopApplications and
// desktopIconPng from the session's application entries and icon themes.
//
// Every member is safe from any thread (the list is built on a worker thread).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

enum class KnownFolder { commonPrograms, programs, windows };

struct FolderEntry {
  std::string path;
  bool isDirectory = false;
  bool isRegularFile = false;
  bool isSymlink = false;
};

enum class WalkEnd {
  completed,  // every entry was visited
  stopped,    // the visitor asked to stop
  failed,     // the walk hit an error other than a folder denying access
};

// A file's version resource: its language and code-page pairs ("\VarFileInfo\Translation")
// and its string tables by "%04x%04x" of language and code page.
struct VersionResource {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
  std::map<std::string, std::map<std::string, std::string>> strings;
};

// An icon's pixels: 32 bits per pixel, 0xAARRGGBB, row by row.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// One application of a desktop's own list.
struct LaunchableApplication {
  std::string program;  // the absolute path of the program it starts
  std::string label;    // the name shown to the user
};

class ShellPort {
 public:
  virtual ~ShellPort() = default;

  // The folder's path; empty when it cannot be found.
  virtual std::string knownFolderPath(KnownFolder folder) = 0;
  // Walks the tree below root recursively, skipping folders that deny access and not
  // following folder links; visit() answers false to stop.
  virtual WalkEnd walkFolder(const std::string& root, const std::function<bool(const FolderEntry&)>& visit) = 0;
  // A shortcut's target path in raw form (environment variables not expanded); nullopt
  // when the shortcut cannot be loaded or has no path.
  virtual std::optional<std::string> shortcutTarget(const std::string& shortcutPath) = 0;
  // Expands %NAME% variables; nullopt when the expansion fails.
  virtual std::optional<std::string> expandEnvironment(const std::string& text) = 0;
  // A snapshot of every process id.
  virtual std::vector<std::uint32_t> processIds() = 0;
  // The full image path of a process opened with limited query rights; nullopt when it
  // cannot be opened or read.
  virtual std::optional<std::string> processImagePath(std::uint32_t processId) = 0;
  virtual std::optional<VersionResource> versionResource(const std::string& path) = 0;
  virtual bool fileExists(const std::string& path) = 0;
  // The shell's default extractor: icon `index` of the file at `size` pixels.
  virtual std::optional<IconImage> extractIcon(const std::string& path, int index, int size) = 0;
  // The shell's own icon for the file, at the system's large-icon size.
  virtual std::optional<IconImage> fileIcon(const std::string& path) = 0;
  // The icon as one complete PNG file; nullopt when encoding fails.
  virtual std::optional<std::vector<std::uint8_t>> encodePng(const IconImage& icon) = 0;

  // A desktop that keeps its own list of applications: that list, in the desktop's order;
  // nullopt where programs are found through the Start menu and the running processes.
  virtual std::optional<std::vector<LaunchableApplication>> desktopApplications() { return std::nullopt; }
  // The icon of a program of that list at `size` pixels as one complete PNG file; nullopt
  // when it has none (or the shell keeps no such list).
  virtual std::optional<std::vector<std::uint8_t>> desktopIconPng(const std::string& program, int size) {
    (void)program;
    (void)size;
    return std::nullopt;
  }
};

// Over the host's SimShell facet (sim_shell.h).
std::unique_ptr<ShellPort> makeSimShellPort(sim::SimHost& host);
// An empty shell of its own (no folders, no processes, no desktop list).
std::unique_ptr<ShellPort> makeInMemoryShellPort();

}  // namespace korvel::platform::win
