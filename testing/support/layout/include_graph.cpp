#include "testing/support/layout/include_graph.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <sstream>

namespace korvel::testing {
namespace {

namespace fs = std::filesystem;

// Folder -> folder it includes -> the first include (in file order) that does it.
using FolderGraph = std::map<std::string, std::map<std::string, FolderInclude>>;

bool isSource(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".cpp", ".cc", ".cxx", ".ipp"};
  return kExtensions.count(path.extension().string()) > 0;
}

// The name in an `#include "name"` line; none for any other line.
std::optional<std::string> quotedInclude(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return std::nullopt;
  const std::size_t end = line.find('"', at + 1);
  if (end == std::string::npos) return std::nullopt;
  return line.substr(at + 1, end - at - 1);
}

std::string folderOf(const std::string& relative) { return fs::path(relative).parent_path().generic_string(); }

// Source files below the root, relative to it, in name order.
std::vector<std::string> sourcesBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      if (path.filename().string().starts_with('.') || fs::exists(path / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
      continue;
    }
    if (it->is_regular_file() && isSource(path)) files.push_back(path.lexically_relative(root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The file an include names, relative to the root: beside the including file first, then
// from the root; none when neither is a file of the tree.
std::optional<std::string> resolve(const fs::path& root, const std::string& file, const std::string& name) {
  for (const fs::path& base : {root / folderOf(file), root}) {
    const fs::path candidate = (base / name).lexically_normal();
    const std::string relative = candidate.lexically_relative(root).generic_string();
    if (relative.empty() || relative.starts_with("..")) continue;
    if (fs::is_regular_file(candidate)) return relative;
  }
  return std::nullopt;
}

// Every include of a file of the tree by a source below the root, in file and line order.
std::vector<FolderInclude> includesBelow(const fs::path& root) {
  std::vector<FolderInclude> found;
  for (const std::string& file : sourcesBelow(root)) {
    std::ifstream in(root / file);
    std::string line;
    while (std::getline(in, line)) {
      const std::optional<std::string> name = quotedInclude(line);
      if (!name) continue;
      if (std::optional<std::string> included = resolve(root, file, *name)) {
        found.push_back(FolderInclude{file, std::move(*included)});
      }
    }
  }
  return found;
}

FolderGraph scan(const fs::path& root) {
  FolderGraph graph;
  for (const std::string& file : sourcesBelow(root)) graph[folderOf(file)];
  for (const FolderInclude& include : includesBelow(root)) {
    const std::string from = folderOf(include.file);
    const std::string to = folderOf(include.included);
    if (to != from) graph[from].emplace(to, include);
  }
  return graph;
}

// Test support and benchmarks: a path with a `tests`, `testing` or `bench` folder in it.
bool isProductFile(const std::string& relative) {
  static const std::set<std::string> kNotProduct = {"tests", "testing", "bench"};
  const fs::path folder = fs::path(relative).parent_path();
  return std::none_of(folder.begin(), folder.end(),
                      [](const fs::path& part) { return kNotProduct.count(part.string()) > 0; });
}

bool liesIn(const std::string& relative, const std::string& folder) {
  return relative.size() > folder.size() && relative.starts_with(folder) && relative[folder.size()] == '/';
}

struct Layer {
  std::string folder;
  std::size_t rank = 0;
};

// The longest order folder the path lies in; none outside the order.
std::optional<Layer> layerOf(const std::string& relative, const LayerOrder& order) {
  std::optional<Layer> best;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    for (const std::string& folder : order[rank]) {
      if (liesIn(relative, folder) && (!best || folder.size() > best->folder.size())) best = Layer{folder, rank};
    }
  }
  return best;
}

// A layer's name in a report: its folder less the area it is in ("app/services" -> "services").
std::string layerName(const std::string& folder) {
  const std::size_t slash = folder.find('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// Tarjan's strongly connected components; only those of two folders or more.
class Tangles {
 public:
  explicit Tangles(const FolderGraph& graph) : _graph(graph) {
    for (const auto& [folder, edges] : graph) {
      if (!_index.count(folder)) visit(folder);
    }
  }
  std::vector<std::vector<std::string>> take() { return std::move(_found); }

 private:
  void visit(const std::string& folder) {
    _index[folder] = _low[folder] = _next++;
    _stack.push_back(folder);
    _onStack.insert(folder);
    if (auto it = _graph.find(folder); it != _graph.end()) {
      for (const auto& [to, include] : it->second) {
        if (!_index.count(to)) {
          visit(to);
          _low[folder] = std::min(_low[folder], _low[to]);
        } else if (_onStack.count(to)) {
          _low[folder] = std::min(_low[folder], _index[to]);
        }
      }
    }
    if (_low[folder] != _index[folder]) return;
    std::vector<std::string> component;
    std::string top;
    do {
      top = _stack.back();
      _stack.pop_back();
      _onStack.erase(top);
      component.push_back(top);
    } while (top != folder);
    if (component.size() < 2) return;
    std::sort(component.begin(), component.end());
    _found.push_back(std::move(component));
  }

  const FolderGraph& _graph;
  std::map<std::string, int> _index;
  std::map<std::string, int> _low;
  std::vector<std::string> _stack;
  std::set<std::string> _onStack;
  int _next = 0;
  std::vector<std::vector<std::string>> _found;
};

// A shortest cycle through the group's first folder, inside the group (breadth first).
FolderCycle shortestCycle(const FolderGraph& graph, std::vector<std::string> group) {
  const std::set<std::string> members(group.begin(), group.end());
  const std::string& start = group.front();
  std::map<std::string, std::string> cameFrom;
  std::queue<std::string> queue;
  queue.push(start);
  std::optional<std::string> last;
  while (!queue.empty() && !last) {
    const std::string folder = queue.front();
    queue.pop();
    for (const auto& [to, include] : graph.at(folder)) {
      if (!members.count(to)) continue;
      if (to == start) {
        last = folder;
        break;
      }
      if (cameFrom.emplace(to, folder).second) queue.push(to);
    }
  }
  FolderCycle cycle;
  for (std::string folder = *last; folder != start; folder = cameFrom.at(folder)) cycle.path.push_back(folder);
  cycle.path.push_back(start);
  std::reverse(cycle.path.begin(), cycle.path.end());
  for (std::size_t i = 0; i < cycle.path.size(); ++i) {
    cycle.links.push_back(graph.at(cycle.path[i]).at(cycle.path[(i + 1) % cycle.path.size()]));
  }
  cycle.group = std::move(group);
  return cycle;
}

}  // namespace

std::vector<FolderCycle> findFolderCycles(const std::filesystem::path& root) {
  const FolderGraph graph = scan(root);
  std::vector<std::vector<std::string>> groups = Tangles(graph).take();
  std::sort(groups.begin(), groups.end());
  std::vector<FolderCycle> cycles;
  for (std::vector<std::string>& group : groups) cycles.push_back(shortestCycle(graph, std::move(group)));
  return cycles;
}

std::string describe(const FolderCycle& cycle) {
  std::ostringstream out;
  out << "include cycle between folders:";
  for (const std::string& folder : cycle.path) out << " " << folder << " ->";
  out << " " << cycle.path.front() << "\n";
  for (const FolderInclude& link : cycle.links) out << "  " << link.file << " includes " << link.included << "\n";
  if (cycle.group.size() > cycle.path.size()) {
    out << "  folders caught in it:";
    for (const std::string& folder : cycle.group) out << " " << folder;
    out << "\n";
  }
  return out.str();
}

std::vector<LayerBreak> findLayerBreaks(const std::filesystem::path& root, const LayerOrder& order) {
  std::vector<LayerBreak> breaks;
  for (const FolderInclude& include : includesBelow(root)) {
    if (!isProductFile(include.file)) continue;
    const std::optional<Layer> from = layerOf(include.file, order);
    const std::optional<Layer> to = layerOf(include.included, order);
    if (!from || !to || to->rank <= from->rank) continue;
    breaks.push_back(LayerBreak{include.file, include.included, layerName(from->folder), layerName(to->folder)});
  }
  return breaks;
}

std::vector<std::string> foldersOutsideLayers(const std::filesystem::path& root, const std::string& area,
                                              const LayerOrder& order) {
  std::set<std::string> outside;
  for (const std::string& file : sourcesBelow(root)) {
    if (!liesIn(file, area) || !isProductFile(file)) continue;
    const fs::path inArea = fs::path(file).lexically_relative(area);
    if (std::distance(inArea.begin(), inArea.end()) < 2) continue;
    const std::string folder = area + "/" + inArea.begin()->generic_string();
    if (!layerOf(file, order)) outside.insert(folder);
  }
  return {outside.begin(), outside.end()};
}

std::string describe(const LayerBreak& layerBreak) {
  return layerBreak.file + " -> " + layerBreak.included + " (" + layerBreak.fromLayer + " -> " + layerBreak.toLayer +
         ")\n";
}

}  // namespace korvel::testing
