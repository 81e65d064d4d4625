#pragma once

// SimShell: the simulated shell, a facet of the shared SimHost: a virtual file system of
// folders, shortcuts and programs (paths compared case-insensitively), processes, known
// folders and environment variables.
//
//   auto& shell = host.facet<SimShell>();
//   shell.setKnownFolder(KnownFolder::commonPrograms, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
//   shell.addProgram("C:\\Program Files\\Tool\\tool.exe", {.description = "Tool", .iconColor = 0xFF2060A0});
//   shell.addShortcut(commonPrograms + "\\Tool.lnk", "%ProgramFiles%\\Tool\\tool.exe");
//   shell.addProcess(812, "C:\\Program Files\\Tool\\tool.exe");
//   shell.setCallHook([](const char* call) { /* runs at the start of every port call */ });

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/shell/shell_port.h"

namespace korvel::platform::win::sim {

struct SimProgram {
  std::string description;            // FileDescription of the first translation; empty: none
  bool hasVersionResource = true;
  std::uint32_t iconColor = 0;        // 0: the file has no icon of its own
  bool extractorFails = false;        // the default extractor fails; the shell's icon remains
};

class SimShell {
 public:
  SimShell() = default;
  explicit SimShell(SimHost&) {}

  void setKnownFolder(KnownFolder folder, std::string path);
  void setEnvironment(const std::string& name, std::string value);
  void addFolder(const std::string& path);
  // Walking into the folder is denied (skipped) / fails (ends the walk).
  void denyAccess(const std::string& folder);
  void failWalkAt(const std::string& folder);
  // A folder link: listed, never followed.
  void addFolderLink(const std::string& path);
  // A shortcut file with a raw target; nullopt: the shortcut cannot be loaded.
  void addShortcut(const std::string& path, std::optional<std::string> rawTarget);
  // Any other file (no version resource, no icon).
  void addFile(const std::string& path);
  void addProgram(const std::string& path, SimProgram program);
  // nullopt: the process cannot be opened.
  void addProcess(std::uint32_t processId, std::optional<std::string> imagePath);
  void setSystemIconSize(int pixels);
  void failPngEncoding(bool fail);
  // Runs at the start of every port call with the call's name, outside the shell's lock
  // (a test may block a worker there).
  void setCallHook(std::function<void(const char* call)> hook);

  // The port's operations.
  std::string knownFolderPath(KnownFolder folder);
  WalkEnd walkFolder(const std::string& root, const std::function<bool(const FolderEntry&)>& visit);
  std::optional<std::string> shortcutTarget(const std::string& path);
  std::optional<std::string> expandEnvironment(const std::string& text);
  std::vector<std::uint32_t> processIds();
  std::optional<std::string> processImagePath(std::uint32_t processId);
  std::optional<VersionResource> versionResource(const std::string& path);
  bool fileExists(const std::string& path);
  std::optional<IconImage> extractIcon(const std::string& path, int index, int size);
  std::optional<IconImage> fileIcon(const std::string& path);
  std::optional<std::vector<std::uint8_t>> encodePng(const IconImage& icon);

 private:
  struct Node {
    std::string path;  // as added
    enum class Kind { folder, folderLink, shortcut, file, program } kind = Kind::file;
    std::optional<std::string> shortcutTarget;
    SimProgram program;
  };
  static std::string keyOf(const std::string& path);
  void hook(const char* call);
  void addNode(Node node);
  // The entries below folderKey in walk order, with how the walk ended (lock held).
  WalkEnd collectLocked(const std::string& folderKey, std::vector<FolderEntry>& out) const;

  mutable std::mutex _mutex;
  std::function<void(const char*)> _hook;
  std::map<KnownFolder, std::string> _knownFolders;
  std::map<std::string, std::string> _environment;  // name as lowerPathText folds it -> value
  std::map<std::string, Node> _nodes;               // key -> node, ordered like a directory listing
  std::set<std::string> _denied;
  std::set<std::string> _failing;
  std::map<std::uint32_t, std::optional<std::string>> _processes;
  int _systemIconSize = 32;
  bool _failPng = false;
};

// A port over a SimShell (the facet, or any other the caller keeps alive).
std::unique_ptr<ShellPort> makeShellPortOver(SimShell& shell);

}  // namespace korvel::platform::win::sim
