// The tunnel core binding over real libraries on disk: the fake core (scripted replies,
// call records, string counts) copied into a vpn folder of the test's own, and once the
// real core.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"
#include "windows/vpn_bridge/draxo/tests/fake_core_bridge.h"

namespace korvel::runner {
namespace {

namespace fs = std::filesystem;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableValue;

// Adds nothing of its own: the bridge, the counting loader, the vpn folder and the load() and
// query() helpers come from the base, and the class gives the suite its name.
class CoreBindingTest : public draxo_testing::FakeCoreBridge {};

TEST_F(CoreBindingTest, AMissingLibraryNamesTheFolderAndALaterLoadFindsItWithoutARestart) {
  auto [ok, error] = load();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, std::string(kDraxoCoreFileName) + " not found in " + (root / "vpn").string() +
                       " (build it with cmake --build build --target draxo_core)");
  EXPECT_FALSE(bridge->draxoCore.draxoCoreModule);
  // The missing file is noticed before the loader is asked, so no load is counted.
  EXPECT_EQ(loader.loads, 0);

  placeFakeCore();
  // The same bridge is used again: a missing file leaves no lasting error in the binding.
  std::tie(ok, error) = load();
  EXPECT_TRUE(ok) << error;
  EXPECT_TRUE(bridge->draxoCore.draxoCoreModule);
  // Loaded once: the second call finds it loaded.
  std::tie(ok, error) = load();
  EXPECT_TRUE(ok);
  EXPECT_EQ(loader.loads, 1);
}

// A file that cannot be mapped is a passing failure, unlike a mapped library that lacks a required
// export, which stays broken.
TEST_F(CoreBindingTest, AFileTheLoaderRefusesIsRetriedAtTheNextLoad) {
  std::ofstream(corePath()) << "not a shared library";
  auto [ok, error] = load();
  EXPECT_FALSE(ok);
  // rfind with position 0 tests for a prefix; the text after it is the system loader's own wording
  // and is not compared.
  EXPECT_EQ(error.rfind(std::string("dlopen(") + kDraxoCoreFileName + ") failed: ", 0), 0u) << error;
  EXPECT_FALSE(bridge->draxoCore.draxoCoreModule);

  fs::remove(corePath());
  placeFakeCore();
  std::tie(ok, error) = load();
  EXPECT_TRUE(ok) << error;
}

TEST_F(CoreBindingTest, AVpnPathThatIsAFolderCountsAsMissing) {
  // Makes a directory at the very path where the library is expected, so a check for mere
  // existence would pass and the loader would be called.
  fs::create_directories(corePath());
  auto [ok, error] = load();
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(" not found in "), std::string::npos) << error;
  EXPECT_EQ(loader.loads, 0);
}

// Each export in turn looks absent: the nine the runner cannot work without break the
// binding for good; without any other one it loads with only that slot empty.
TEST_F(CoreBindingTest, EveryExportAbsentInTurn) {
  struct Case {
    const char* name;
    bool required;
  };
  const std::vector<Case> cases = {
      {"DraxoStart", true},
      {"DraxoStop", true},
      {"DraxoIsRunning", true},
      {"DraxoStatus", true},
      {"DraxoFreeString", true},
      {"DraxoPrepareStart", true},
      {"DraxoStartPrepared", true},
      {"DraxoRenewOwned", true},
      {"DraxoStopOwned", true},
      {"DraxoState", false},
      {"DraxoDiagnostics", false},
      {"DraxoClearDiagnostics", false},
      {"DraxoBlockedEvents", false},
      {"DraxoPrepareStartWithBlockNotice", false},
      {"DraxoBlockNotice", false},
      {"DraxoClearBlockedEvents", false},
      {"DraxoSetAppRoutes", false},
      {"DraxoAppRoutesStatus", false},
      {"DraxoQualityMetrics", false},
  };
  placeFakeCore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning replaces the whole set, so the export hidden in the previous turn is visible again
    // and exactly one is absent.
    loader.hidden = {c.name};
    // A fresh bridge is needed for each turn, because a binding that is loaded or broken keeps
    // that result and would not look up the exports again.
    rebuildBridge();
    auto [ok, error] = load();
    const DraxoCoreBinding& core = bridge->draxoCore;
    EXPECT_TRUE(core.draxoCoreModule);  // mapped in both cases
    if (c.required) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, kDraxoCoreMissingExports);
      EXPECT_EQ(core.draxoCoreLoadError, kDraxoCoreMissingExports);
      // A broken binding keeps no slot at all.
      EXPECT_EQ(core.freeString, nullptr);
      // These slots are empty even when their own exports are present. With DraxoStop hidden, for
      // example, DraxoIsRunning and DraxoAppRoutesStatus can still be found, yet both slots are
      // null.
      EXPECT_EQ(core.isRunning, nullptr);
      EXPECT_EQ(core.appRoutesStatus, nullptr);
    } else {
      EXPECT_TRUE(ok) << error;
      EXPECT_TRUE(core.draxoCoreLoadError.empty());
      // Two required slots stand for the rest here: a missing optional export must not empty them.
      EXPECT_NE(core.stopOwned, nullptr);
      EXPECT_NE(core.freeString, nullptr);
    }
  }
}

TEST_F(CoreBindingTest, ABrokenLibraryStaysBrokenEvenAfterTheFileIsReplaced) {
  auto& control = placeFakeCore();
  // The scripted replies differ from the fixed answers expected below, so a query that still
  // reached the core would show up as a wrong answer.
  control.setIntReply("DraxoIsRunning", 1);
  control.setReply("DraxoAppRoutesStatus", "split: 2 apps");
  loader.hidden = {"DraxoStopOwned"};
  EXPECT_EQ(load(), std::make_pair(false, std::string(kDraxoCoreMissingExports)));

  // A complete library in its place changes nothing until the runner restarts.
  loader.hidden.clear();
  fs::remove(corePath());
  placeFakeCore();
  EXPECT_EQ(load(), std::make_pair(false, std::string(kDraxoCoreMissingExports)));
  // The one load is that of the incomplete library; the second call answered from the stored error
  // without asking the loader.
  EXPECT_EQ(loader.loads, 1);

  // The queries answer as with no core.
  EXPECT_EQ(query("status"), EncodableValue("disconnected"));
  EXPECT_EQ(query("appRoutesStatus"), EncodableValue("off"));
  EXPECT_EQ(query("diagnostics"), EncodableValue(EncodableList{}));
  EXPECT_EQ(control.calls("DraxoIsRunning"), 0);
}

TEST_F(CoreBindingTest, QueriesLeaveTheCoreAloneUntilAConnectLoadsIt) {
  auto& control = placeFakeCore();
  struct Case {
    const char* method;
    EncodableValue answer;
  };
  const std::vector<Case> cases = {
      {"status", EncodableValue("disconnected")},
      {"diagnostics", EncodableValue(EncodableList{})},
      {"qualityMetrics", EncodableValue()},
      {"blockedEvents", EncodableValue("[]")},
      {"appRoutesStatus", EncodableValue("off")},
      {"clearDiagnostics", EncodableValue(true)},
      {"clearBlockedEvents", EncodableValue(true)},
  };
  // No load() comes before these queries. The answers are fixed ones: quality metrics give null
  // while blocked events give the text of an empty list, and the two clears report success with
  // nothing to clear.
  for (const auto& c : cases) EXPECT_EQ(query(c.method), c.answer) << c.method;
  EXPECT_EQ(loader.loads, 0);
  EXPECT_EQ(control.returnedStrings(), 0);
  EXPECT_EQ(control.calls("DraxoClearDiagnostics"), 0);
}

TEST_F(CoreBindingTest, QueriesOfALoadedCoreAnswerItsTextsAndReleaseEachOnce) {
  auto& control = placeFakeCore();
  ASSERT_TRUE(load().first);
  // Shows how the text is split: it is cut at each line feed, the empty piece between the first
  // two is dropped, and the carriage return stays on "second\r".
  control.setReply("DraxoDiagnostics", "first\n\nsecond\r\nthird");
  control.setReply("DraxoQualityMetrics", R"({"live":true})");
  control.setReply("DraxoBlockedEvents", "");
  control.setReply("DraxoAppRoutesStatus", "split: 2 apps");
  struct Case {
    const char* method;
    EncodableValue answer;
  };
  const std::vector<Case> cases = {
      {"diagnostics", EncodableValue(EncodableList{EncodableValue("first"), EncodableValue("second\r"),
                                                   EncodableValue("third")})},
      {"qualityMetrics", EncodableValue(R"({"live":true})")},
      // The core's own text, even when empty.
      {"blockedEvents", EncodableValue("")},
      {"appRoutesStatus", EncodableValue("split: 2 apps")},
      {"clearDiagnostics", EncodableValue(true)},
      {"clearBlockedEvents", EncodableValue(true)},
  };
  for (const auto& c : cases) EXPECT_EQ(query(c.method), c.answer) << c.method;
  // Four of the six queries return a text, the empty one for blocked events included; the two
  // clears return none.
  EXPECT_EQ(control.returnedStrings(), 4);
  EXPECT_EQ(control.outstandingStrings(), 0);
  // With nothing outstanding and no bad free, the four strings were each given back exactly once.
  EXPECT_EQ(control.badFrees(), 0);
  EXPECT_EQ(control.calls("DraxoClearDiagnostics"), 1);
  EXPECT_EQ(control.calls("DraxoClearBlockedEvents"), 1);

  // An empty quality text answers null, and is released all the same.
  control.setReply("DraxoQualityMetrics", "");
  EXPECT_EQ(query("qualityMetrics"), EncodableValue());
  EXPECT_EQ(control.outstandingStrings(), 0);
}

// The state wins where the core exports it: state 0 with a tunnel running answers "disconnected".
// With DraxoState hidden, the scripted state 2 is out of reach and running 1 gives "connected".
TEST_F(CoreBindingTest, StatusReadsTheCoreStateAndFallsBackToWhetherATunnelRuns) {
  struct Case {
    bool withState;
    int state;
    int running;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {true, 2, 1, "connected"},    {true, 1, 1, "connecting"},   {true, 0, 1, "disconnected"},
      {false, 2, 1, "connected"},   {false, 0, 0, "disconnected"},
  };
  auto& control = placeFakeCore();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.withState << " " << c.state << " " << c.running);
    loader.hidden.clear();
    // Must be set before the bridge is rebuilt and loaded, since the load decides which slots are
    // filled.
    if (!c.withState) loader.hidden.insert("DraxoState");
    rebuildBridge();
    ASSERT_TRUE(load().first);
    control.setIntReply("DraxoState", c.state);
    control.setIntReply("DraxoIsRunning", c.running);
    EXPECT_EQ(query("status"), EncodableValue(c.answer));
  }
}

TEST_F(CoreBindingTest, OptionalQueriesAbsentFromTheCoreGiveTheirFixedAnswers) {
  auto& control = placeFakeCore();
  control.setReply("DraxoAppRoutesStatus", "split: 2 apps");
  // The core does load here, so the answers come from single empty slots, and they match those
  // given with no core at all.
  loader.hidden = {"DraxoDiagnostics", "DraxoQualityMetrics", "DraxoBlockedEvents", "DraxoAppRoutesStatus",
                   "DraxoClearDiagnostics", "DraxoClearBlockedEvents"};
  ASSERT_TRUE(load().first);
  EXPECT_EQ(query("diagnostics"), EncodableValue(EncodableList{}));
  EXPECT_EQ(query("qualityMetrics"), EncodableValue());
  EXPECT_EQ(query("blockedEvents"), EncodableValue("[]"));
  EXPECT_EQ(query("appRoutesStatus"), EncodableValue("off"));
  EXPECT_EQ(query("clearDiagnostics"), EncodableValue(true));
  // The scripted "split: 2 apps" was never fetched, so there was no string to release.
  EXPECT_EQ(control.returnedStrings(), 0);
}

TEST(CoreTextTest, ANullResultIsNeverHandedBack) {
  // Static because a lambda that converts to the plain function pointer in the slot cannot capture
  // a local; the reset below keeps a repeated run of the test from starting at the old count.
  static int frees;
  frees = 0;
  DraxoCoreSlots slots;
  slots.freeString = [](char*) { ++frees; };
  EXPECT_EQ(TakeCoreText(slots, nullptr), std::nullopt);
  EXPECT_EQ(frees, 0);
  // A writable array, as the core hands out `char*`; the fake release counts the call and frees no
  // memory.
  char text[] = "OK";
  EXPECT_EQ(TakeCoreText(slots, text), std::optional<std::string>("OK"));
  EXPECT_EQ(frees, 1);
}

#ifdef KORVEL_DRAXO_CORE_PATH
TEST_F(CoreBindingTest, TheRealCoreLoadsWithEveryExportAndAnswersWithoutATunnel) {
  // The link puts the real library under the name and folder the binding searches, without copying
  // it.
  fs::create_symlink(KORVEL_DRAXO_CORE_PATH, corePath());
  auto [ok, error] = load();
  // Stops the test on a failed load, because the slots called further down would then be null.
  ASSERT_TRUE(ok) << error;
  const DraxoCoreBinding& core = bridge->draxoCore;
  EXPECT_NE(core.state, nullptr);
  EXPECT_NE(core.qualityMetrics, nullptr);
  EXPECT_NE(core.setAppRoutes, nullptr);
  EXPECT_EQ(query("status"), EncodableValue("disconnected"));
  // An unloaded core would give null here, so this text shows that the answer came from the
  // library itself.
  EXPECT_EQ(query("qualityMetrics"), EncodableValue(R"({"live":false})"));
  EXPECT_EQ(query("appRoutesStatus"), EncodableValue("off"));
  // The blocked history of a core without a tunnel: its own empty list, and a clear of it.
  EXPECT_EQ(query("blockedEvents"), EncodableValue("[]"));
  EXPECT_EQ(query("clearBlockedEvents"), EncodableValue(true));
  EXPECT_EQ(query("blockedEvents"), EncodableValue("[]"));
  // An owned stop of an id never reserved is the core's own refusal, released by the caller.
  const auto reply = TakeCoreText(core, core.stopOwned("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(reply);
  // The prefix alone is compared, which leaves the core free to word its refusal.
  EXPECT_EQ(reply->rfind("ERR ", 0), 0u) << *reply;
}
#endif

}  // namespace
}  // namespace korvel::runner
