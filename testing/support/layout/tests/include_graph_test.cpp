#include "testing/support/layout/include_graph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace korvel::testing {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// A made-up source tree in a folder of its own, removed afterwards.
class SourceTree {
 public:
  explicit SourceTree(const Files& files) {
    static std::atomic<int> counter{0};
    _root = fs::temp_directory_path() /
            ("korvel_include_graph_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(_root);
    for (const auto& [path, text] : files) {
      fs::create_directories((_root / path).parent_path());
      std::ofstream(_root / path) << text;
    }
  }
  ~SourceTree() { fs::remove_all(_root); }
  SourceTree(const SourceTree&) = delete;
  SourceTree& operator=(const SourceTree&) = delete;
  const fs::path& root() const { return _root; }

 private:
  fs::path _root;
};

std::string includes(std::initializer_list<const char*> names) {
  std::string text = "#pragma once\n";
  for (const char* name : names) text += std::string("#include \"") + name + "\"\n";
  return text;
}

// Each cycle as its way round: "a -> b".
std::vector<std::string> paths(const std::vector<FolderCycle>& cycles) {
  std::vector<std::string> out;
  for (const FolderCycle& cycle : cycles) {
    std::string text;
    for (const std::string& folder : cycle.path) text += (text.empty() ? "" : " -> ") + folder;
    out.push_back(text);
  }
  return out;
}

struct TreeCase {
  const char* name;
  Files files;
  std::vector<std::string> cycles;
};

class FolderCyclesTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FolderCyclesTest, FindsEachTangleOnce) {
  const TreeCase& c = GetParam();
  SourceTree tree(c.files);
  EXPECT_EQ(paths(findFolderCycles(tree.root())), c.cycles);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FolderCyclesTest,
    ::testing::Values(
        TreeCase{"layered",
                 {{"lib/a/x.h", "#pragma once\n"},
                  {"lib/a/x.cpp", includes({"lib/a/x.h"})},
                  {"lib/b/y.h", includes({"lib/a/x.h"})},
                  {"app/z.cpp", includes({"lib/b/y.h", "lib/a/x.h"})},
                  {"app/tests/z_test.cpp", includes({"app/z.h", "lib/b/y.h"})},
                  {"app/z.h", "#pragma once\n"}},
                 {}},
        TreeCase{"twoFoldersThroughASource",
                 {{"a/x.h", includes({"b/y.h"})}, {"b/y.h", "#pragma once\n"}, {"b/y.cpp", includes({"a/x.h"})}},
                 {"a -> b"}},
        TreeCase{"aParentAndItsChild",
                 {{"ui/base.h", includes({"ui/text/span.h"})}, {"ui/text/span.h", includes({"ui/base.h"})}},
                 {"ui -> ui/text"}},
        TreeCase{"aRingOfThreeWithASpur",
                 {{"a/x.h", includes({"b/y.h"})},
                  {"b/y.h", includes({"c/z.h"})},
                  {"c/z.h", includes({"a/x.h", "d/w.h"})},
                  {"d/w.h", "#pragma once\n"}},
                 {"a -> b -> c"}},
        TreeCase{"theShortestWayRoundATangle",
                 {{"a/x.h", includes({"b/y.h", "d/w.h"})},
                  {"b/y.h", includes({"c/z.h"})},
                  {"c/z.h", includes({"a/x.h"})},
                  {"d/w.h", includes({"a/x.h"})}},
                 {"a -> d"}},
        TreeCase{"twoTanglesApart",
                 {{"p/x.h", includes({"q/y.h"})},
                  {"q/y.h", includes({"p/x.h"})},
                  {"m/x.h", includes({"n/y.h"})},
                  {"n/y.h", includes({"m/x.h"})}},
                 {"m -> n", "p -> q"}},
        // The compiler finds "b/y.h" beside a/x.cpp first: a includes a/b, not b.
        TreeCase{"anIncludeBesideTheFileComesFirst",
                 {{"a/x.cpp", includes({"b/y.h"})},
                  {"a/b/y.h", "#pragma once\n"},
                  {"a/x.h", "#pragma once\n"},
                  {"b/y.h", includes({"a/x.h"})}},
                 {}},
        TreeCase{"onlyQuotedIncludesOfFilesInTheTree",
                 {{"a/x.h", "#include <b/y.h>\n// #include \"b/y.h\"\n#include \"b/missing.h\"\n"},
                  {"a/notes.txt", includes({"b/y.h"})},
                  {"b/y.h", includes({"a/x.h"})}},
                 {}},
        TreeCase{"directiveSpacing",
                 {{"a/x.h", "  #  include \"b/y.h\"\n"}, {"b/y.h", "#include\t\"a/x.h\"\n"}},
                 {"a -> b"}},
        TreeCase{"hiddenFoldersAndBuildTreesAreNotScanned",
                 {{"a/x.h", includes({"build/gen/y.h", ".cache/z.h"})},
                  {"build/CMakeCache.txt", ""},
                  {"build/gen/y.h", includes({"a/x.h"})},
                  {".cache/z.h", includes({"a/x.h"})}},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderCycleTest, NamesOneIncludePerStepAndTheWholeTangle) {
  SourceTree tree({{"a/x.h", includes({"b/y.h"})},
                   {"a/x2.cpp", includes({"b/y.h", "c/z.h"})},
                   {"b/y.h", "#pragma once\n"},
                   {"b/y.cpp", includes({"a/x.h"})},
                   {"c/z.h", includes({"a/x.h"})}});
  const std::vector<FolderCycle> cycles = findFolderCycles(tree.root());
  ASSERT_EQ(cycles.size(), 1u);
  const FolderCycle& cycle = cycles.front();
  EXPECT_EQ(cycle.group, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(cycle.path, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(cycle.links.size(), 2u);
  EXPECT_EQ(cycle.links[0].file, "a/x.h");
  EXPECT_EQ(cycle.links[0].included, "b/y.h");
  EXPECT_EQ(cycle.links[1].file, "b/y.cpp");
  EXPECT_EQ(cycle.links[1].included, "a/x.h");
  EXPECT_EQ(describe(cycle),
            "include cycle between folders: a -> b -> a\n"
            "  a/x.h includes b/y.h\n"
            "  b/y.cpp includes a/x.h\n"
            "  folders caught in it: a b c\n");
}

}  // namespace
}  // namespace korvel::testing
