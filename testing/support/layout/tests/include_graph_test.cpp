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

const LayerOrder kLayers = {{"app/models", "app/utils"}, {"app/services"}, {"app/features"}, {"app/pages"}};

std::vector<std::string> described(const std::vector<LayerBreak>& breaks) {
  std::vector<std::string> out;
  for (const LayerBreak& layerBreak : breaks) out.push_back(describe(layerBreak));
  return out;
}

struct LayerCase {
  const char* name;
  Files files;
  std::vector<std::string> breaks;
};

class LayerBreaksTest : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerBreaksTest, ReportsEveryUpwardIncludeOfAProductFile) {
  const LayerCase& c = GetParam();
  SourceTree tree(c.files);
  EXPECT_EQ(described(findLayerBreaks(tree.root(), kLayers)), c.breaks);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, LayerBreaksTest,
    ::testing::Values(
        LayerCase{"inOrder",
                  {{"app/models/m.h", "#pragma once\n"},
                   {"app/services/s.h", includes({"app/models/m.h"})},
                   {"app/features/f.cpp", includes({"app/services/s.h", "app/features/g.h"})},
                   {"app/features/g.h", "#pragma once\n"},
                   {"app/pages/p.cpp", includes({"app/features/f.h", "app/models/m.h"})}},
                  {}},
        LayerCase{"anUpwardInclude",
                  {{"app/services/a.cpp", includes({"app/features/b.h"})}, {"app/features/b.h", "#pragma once\n"}},
                  {"app/services/a.cpp -> app/features/b.h (services -> features)\n"}},
        LayerCase{"everyLineOfOneFolderPair",
                  {{"app/services/a.cpp", includes({"app/pages/b.h", "app/pages/c.h"})},
                   {"app/models/z.h", includes({"app/pages/b.h"})},
                   {"app/pages/b.h", "#pragma once\n"},
                   {"app/pages/c.h", "#pragma once\n"}},
                  {"app/models/z.h -> app/pages/b.h (models -> pages)\n",
                   "app/services/a.cpp -> app/pages/b.h (services -> pages)\n",
                   "app/services/a.cpp -> app/pages/c.h (services -> pages)\n"}},
        LayerCase{"siblingsOfOneRank",
                  {{"app/models/m.h", includes({"app/utils/u.h"})}, {"app/utils/u.h", includes({"app/models/m.h"})}},
                  {}},
        LayerCase{"testsTestingAndBenchMayIncludeAnything",
                  {{"app/services/tests/a_test.cpp", includes({"app/pages/p.h"})},
                   {"app/services/x/tests/y/z.cpp", includes({"app/pages/p.h"})},
                   {"app/utils/testing/world.h", includes({"app/pages/p.h"})},
                   {"app/features/bench/frame_bench.cpp", includes({"app/pages/p.h"})},
                   {"app/pages/p.h", "#pragma once\n"}},
                  {}},
        LayerCase{"anIncludeBesideTheFileComesFirst",
                  {{"app/services/x.cpp", includes({"pages/y.h"})},
                   {"app/services/pages/y.h", "#pragma once\n"},
                   {"pages/y.h", "#pragma once\n"},
                   {"app/pages/y.h", "#pragma once\n"}},
                  {}},
        LayerCase{"onlyQuotedIncludesOfFilesInTheTree",
                  {{"app/services/x.h", "#include <app/pages/p.h>\n// #include \"app/pages/p.h\"\n"
                                        "#include \"app/pages/missing.h\"\n"},
                   {"app/pages/p.h", "#pragma once\n"}},
                  {}},
        LayerCase{"filesOutsideTheOrder",
                  {{"lib/x.h", includes({"app/pages/p.h"})},
                   {"app/services/s.h", includes({"lib/x.h"})},
                   {"app/pages/p.h", "#pragma once\n"}},
                  {}},
        LayerCase{"theLongestFolderOfTheOrderRanksAPath",
                  {{"app/services/s.h", includes({"app/services/app/pages/q.h"})},
                   {"app/services/app/pages/q.h", "#pragma once\n"}},
                  {}},
        LayerCase{"aFolderNameThatOnlyStartsLikeALayer",
                  {{"app/models_old/m.h", includes({"app/pages/p.h"})},
                   {"app/services/s.h", includes({"app/pagesx/p.h"})},
                   {"app/pages/p.h", "#pragma once\n"},
                   {"app/pagesx/p.h", "#pragma once\n"}},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerBreakTest, NamesTheFilesAndTheLayers) {
  SourceTree tree({{"app/utils/u.cpp", includes({"app/features/f.h"})}, {"app/features/f.h", "#pragma once\n"}});
  const std::vector<LayerBreak> breaks = findLayerBreaks(tree.root(), kLayers);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0].file, "app/utils/u.cpp");
  EXPECT_EQ(breaks[0].included, "app/features/f.h");
  EXPECT_EQ(breaks[0].fromLayer, "utils");
  EXPECT_EQ(breaks[0].toLayer, "features");
}

TEST(LayerBreakTest, FoldersOfTheAreaInNoLayer) {
  SourceTree tree({{"app/models/m.h", "#pragma once\n"},
                   {"app/extra/x.h", "#pragma once\n"},
                   {"app/constants/deep/c.h", "#pragma once\n"},
                   {"app/assets/en.json", "{}"},
                   {"app/tests/a_test.cpp", "\n"},
                   {"app/top.cpp", "\n"},
                   {"lib/other/y.h", "#pragma once\n"}});
  EXPECT_EQ(foldersOutsideLayers(tree.root(), "app", kLayers),
            (std::vector<std::string>{"app/constants", "app/extra"}));
}

}  // namespace
}  // namespace korvel::testing
