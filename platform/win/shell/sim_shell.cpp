#include "platform/win/shell/sim_shell.h"

#include "platform/win/files/path_text.h"
#include "platform/win/shell/icon_png.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace sim {

namespace {

IconImage filled(int size, std::uint32_t color) {
  return IconImage{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), color)};
}

constexpr std::uint32_t kGenericIconColor = 0xFF808080;

}  // namespace

std::string SimShell::keyOf(const std::string& path) { return pathKey(path); }

void SimShell::hook(const char* call) {
  std::function<void(const char*)> hook;
  {
    std::lock_guard lock(_mutex);
    hook = _hook;
  }
  if (hook) {
    hook(call);
  }
}

void SimShell::addNode(Node node) {
  // Parents appear as folders, as a created tree would have them.
  for (std::string at = parentFolder(node.path); !at.empty();) {
    std::string key = keyOf(at);
    if (_nodes.contains(key)) {
      break;
    }
    _nodes[key] = Node{at, Node::Kind::folder, std::nullopt, {}};
    std::string parent = parentFolder(at);
    if (keyOf(parent) == key) {
      break;
    }
    at = parent;
  }
  std::string key = keyOf(node.path);
  _nodes[key] = std::move(node);
}

void SimShell::setKnownFolder(KnownFolder folder, std::string path) {
  std::lock_guard lock(_mutex);
  _knownFolders[folder] = std::move(path);
}

void SimShell::setEnvironment(const std::string& name, std::string value) {
  std::lock_guard lock(_mutex);
  _environment[lowerPathText(name)] = std::move(value);
}

void SimShell::addFolder(const std::string& path) {
  std::lock_guard lock(_mutex);
  addNode(Node{path, Node::Kind::folder, std::nullopt, {}});
}

void SimShell::denyAccess(const std::string& folder) {
  std::lock_guard lock(_mutex);
  _denied.insert(keyOf(folder));
}

void SimShell::failWalkAt(const std::string& folder) {
  std::lock_guard lock(_mutex);
  _failing.insert(keyOf(folder));
}

void SimShell::addFolderLink(const std::string& path) {
  std::lock_guard lock(_mutex);
  addNode(Node{path, Node::Kind::folderLink, std::nullopt, {}});
}

void SimShell::addShortcut(const std::string& path, std::optional<std::string> rawTarget) {
  std::lock_guard lock(_mutex);
  addNode(Node{path, Node::Kind::shortcut, std::move(rawTarget), {}});
}

void SimShell::addFile(const std::string& path) {
  std::lock_guard lock(_mutex);
  addNode(Node{path, Node::Kind::file, std::nullopt, {}});
}

void SimShell::addProgram(const std::string& path, SimProgram program) {
  std::lock_guard lock(_mutex);
  addNode(Node{path, Node::Kind::program, std::nullopt, std::move(program)});
}

void SimShell::addProcess(std::uint32_t processId, std::optional<std::string> imagePath) {
  std::lock_guard lock(_mutex);
  _processes[processId] = std::move(imagePath);
}

void SimShell::setSystemIconSize(int pixels) {
  std::lock_guard lock(_mutex);
  _systemIconSize = pixels;
}

void SimShell::failPngEncoding(bool fail) {
  std::lock_guard lock(_mutex);
  _failPng = fail;
}

void SimShell::setCallHook(std::function<void(const char*)> hook) {
  std::lock_guard lock(_mutex);
  _hook = std::move(hook);
}

std::string SimShell::knownFolderPath(KnownFolder folder) {
  hook("knownFolderPath");
  std::lock_guard lock(_mutex);
  auto it = _knownFolders.find(folder);
  return it == _knownFolders.end() ? std::string() : it->second;
}

WalkEnd SimShell::collectLocked(const std::string& folderKey, std::vector<FolderEntry>& out) const {
  if (_failing.contains(folderKey)) {
    return WalkEnd::failed;
  }
  for (const auto& [key, node] : _nodes) {
    if (key == folderKey || keyOf(parentFolder(key)) != folderKey) {
      continue;
    }
    FolderEntry entry{node.path, node.kind == Node::Kind::folder, node.kind != Node::Kind::folder &&
                                                                      node.kind != Node::Kind::folderLink,
                      node.kind == Node::Kind::folderLink};
    out.push_back(entry);
    if (node.kind == Node::Kind::folder && !_denied.contains(key)) {
      if (collectLocked(key, out) == WalkEnd::failed) {
        return WalkEnd::failed;
      }
    }
  }
  return WalkEnd::completed;
}

WalkEnd SimShell::walkFolder(const std::string& root, const std::function<bool(const FolderEntry&)>& visit) {
  hook("walkFolder");
  std::vector<FolderEntry> entries;
  WalkEnd end;
  {
    std::lock_guard lock(_mutex);
    auto it = _nodes.find(keyOf(root));
    if (it == _nodes.end() || it->second.kind != Node::Kind::folder || _denied.contains(it->first)) {
      return WalkEnd::failed;
    }
    end = collectLocked(it->first, entries);
  }
  for (const auto& entry : entries) {
    if (!visit(entry)) {
      return WalkEnd::stopped;
    }
  }
  return end;
}

std::optional<std::string> SimShell::shortcutTarget(const std::string& path) {
  hook("shortcutTarget");
  std::lock_guard lock(_mutex);
  auto it = _nodes.find(keyOf(path));
  if (it == _nodes.end() || it->second.kind != Node::Kind::shortcut) {
    return std::nullopt;
  }
  return it->second.shortcutTarget;
}

std::optional<std::string> SimShell::expandEnvironment(const std::string& text) {
  hook("expandEnvironment");
  std::lock_guard lock(_mutex);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    auto open = text.find('%', at);
    auto close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    auto it = _environment.find(lowerPathText(text.substr(open + 1, close - open - 1)));
    if (it == _environment.end()) {
      // An unknown variable stays as written, and its closing "%" may open the next one.
      out += text.substr(open, close - open);
      at = close;
    } else {
      out += it->second;
      at = close + 1;
    }
  }
  return out;
}

std::vector<std::uint32_t> SimShell::processIds() {
  hook("processIds");
  std::lock_guard lock(_mutex);
  std::vector<std::uint32_t> ids;
  for (const auto& [id, path] : _processes) {
    ids.push_back(id);
  }
  return ids;
}

std::optional<std::string> SimShell::processImagePath(std::uint32_t processId) {
  hook("processImagePath");
  std::lock_guard lock(_mutex);
  auto it = _processes.find(processId);
  return it == _processes.end() ? std::nullopt : it->second;
}

std::optional<VersionResource> SimShell::versionResource(const std::string& path) {
  hook("versionResource");
  std::lock_guard lock(_mutex);
  auto it = _nodes.find(keyOf(path));
  if (it == _nodes.end() || it->second.kind != Node::Kind::program || !it->second.program.hasVersionResource) {
    return std::nullopt;
  }
  VersionResource resource;
  resource.translations.emplace_back(0x0409, 0x04b0);
  resource.strings["040904b0"]["FileDescription"] = it->second.program.description;
  return resource;
}

bool SimShell::fileExists(const std::string& path) {
  hook("fileExists");
  std::lock_guard lock(_mutex);
  return _nodes.contains(keyOf(path));
}

std::optional<IconImage> SimShell::extractIcon(const std::string& path, int index, int size) {
  hook("extractIcon");
  std::lock_guard lock(_mutex);
  auto it = _nodes.find(keyOf(path));
  if (index != 0 || size <= 0 || it == _nodes.end() || it->second.kind != Node::Kind::program ||
      it->second.program.iconColor == 0 || it->second.program.extractorFails) {
    return std::nullopt;
  }
  return filled(size, it->second.program.iconColor);
}

std::optional<IconImage> SimShell::fileIcon(const std::string& path) {
  hook("fileIcon");
  std::lock_guard lock(_mutex);
  auto it = _nodes.find(keyOf(path));
  if (it == _nodes.end()) {
    return std::nullopt;
  }
  bool own = it->second.kind == Node::Kind::program && it->second.program.iconColor != 0;
  return filled(_systemIconSize, own ? it->second.program.iconColor : kGenericIconColor);
}

std::optional<std::vector<std::uint8_t>> SimShell::encodePng(const IconImage& icon) {
  hook("encodePng");
  {
    std::lock_guard lock(_mutex);
    if (_failPng) {
      return std::nullopt;
    }
  }
  return encodeIconAsPng(icon);
}

}  // namespace sim

namespace {

class SimShellPort : public ShellPort {
 public:
  explicit SimShellPort(sim::SimShell& shell) : _shell(shell) {}

  std::string knownFolderPath(KnownFolder folder) override { return _shell.knownFolderPath(folder); }
  WalkEnd walkFolder(const std::string& root, const std::function<bool(const FolderEntry&)>& visit) override {
    return _shell.walkFolder(root, visit);
  }
  std::optional<std::string> shortcutTarget(const std::string& path) override { return _shell.shortcutTarget(path); }
  std::optional<std::string> expandEnvironment(const std::string& text) override {
    return _shell.expandEnvironment(text);
  }
  std::vector<std::uint32_t> processIds() override { return _shell.processIds(); }
  std::optional<std::string> processImagePath(std::uint32_t processId) override {
    return _shell.processImagePath(processId);
  }
  std::optional<VersionResource> versionResource(const std::string& path) override {
    return _shell.versionResource(path);
  }
  bool fileExists(const std::string& path) override { return _shell.fileExists(path); }
  std::optional<IconImage> extractIcon(const std::string& path, int index, int size) override {
    return _shell.extractIcon(path, index, size);
  }
  std::optional<IconImage> fileIcon(const std::string& path) override { return _shell.fileIcon(path); }
  std::optional<std::vector<std::uint8_t>> encodePng(const IconImage& icon) override {
    return _shell.encodePng(icon);
  }

 private:
  sim::SimShell& _shell;
};

struct OwnedShell {
  sim::SimShell shell;
};

class OwningShellPort final : private OwnedShell, public SimShellPort {
 public:
  OwningShellPort() : SimShellPort(shell) {}
};

}  // namespace

namespace sim {
std::unique_ptr<ShellPort> makeShellPortOver(SimShell& shell) { return std::make_unique<SimShellPort>(shell); }
}  // namespace sim

std::unique_ptr<ShellPort> makeSimShellPort(sim::SimHost& host) {
  return sim::makeShellPortOver(host.facet<sim::SimShell>());
}

std::unique_ptr<ShellPort> makeInMemoryShellPort() { return std::make_unique<OwningShellPort>(); }

}  // namespace korvel::platform::win
