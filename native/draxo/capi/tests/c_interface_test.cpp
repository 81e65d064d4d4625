// The C interface through the built shared library, loaded and resolved by name as the
// runner does. The library's state lives for the whole test process, so every test uses
// ids of its own and leaves no operation behind.

#include <gtest/gtest.h>

#include <atomic>
#include <malloc.h>
#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "lib/time/system_clock.h"
#include "native/draxo/capi/export_names.h"
#include "native/draxo/capi/tests/core_library.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

namespace korvel::core::capi {
namespace {

using korvel::testing::draxo_signing::sampleProfile;
using korvel::testing::draxo_signing::signProfile;
using korvel::testing::draxo_signing::TestTrustRoot;

constexpr const char* kSeed = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
constexpr const char* kIDRequired = "ERR draxo: original operation id required";
constexpr const char* kBusy = "ERR draxo: already running or stopping";
constexpr const char* kUnknown = "ERR draxo: unknown original operation";
// The test seed is not the sample profile's device key: the tunnel start refuses it before
// it dials anything.
constexpr const char* kUnavailable = "ERR draxo: start tunnel: local device key does not match signed profile";
constexpr const char* kUnsupportedNotice =
    R"({"schema_version":1,"supported":false,"events":[],"native_notice_producer":false})";

// A fresh valid operation id per call.
std::string freshID() {
  static std::atomic<int> next{1};
  std::string n = std::to_string(next.fetch_add(1));
  return "c0ffee" + std::string(26 - n.size(), '0') + n;
}

class CInterfaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Starts create real adapters: they go into a network namespace of the test's own,
    // entered before the library makes any thread.
    privateNetwork = ::unshare(CLONE_NEWNET) == 0;
    std::string error;
    loaded = core.load(DRAXO_CORE_PATH, error);
    loadError = error;
  }

  void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

  // Starts that get as far as the adapter need the private network namespace.
  static bool startsAllowed() {
    if (privateNetwork) return true;
    const char* ci = std::getenv("CI");
    EXPECT_FALSE(ci && std::string(ci) == "true") << "no network namespace of its own: " << std::strerror(errno);
    return false;
  }

  void TearDown() override {
    if (!loaded) return;
    EXPECT_EQ(core.State(), 0);
    EXPECT_EQ(core.IsRunning(), 0);
  }

  std::string envelope() const {
    return signProfile(root, sampleProfile(time::SystemClock::instance().wallNow())).marshalJSON();
  }

  std::string prepare(const std::string& id) { return core.take(core.PrepareStart(id.c_str(), "", 0)); }
  std::string startPrepared(const std::string& id, const std::string& env, const char* seed, const std::string& roots) {
    return core.take(core.StartPrepared(id.c_str(), env.c_str(), seed, roots.c_str(), ""));
  }
  std::string stop(const std::string& id) { return core.take(core.StopOwned(id.c_str())); }

  static inline testing::CoreLibrary core;
  static inline bool loaded = false;
  static inline std::string loadError;
  static inline bool privateNetwork = false;
  TestTrustRoot root = TestTrustRoot::generate("draxo-test-1");
  std::string roots = root.trustRootsText();
};

TEST_F(CInterfaceTest, OnlyTheExportsAreVisible) {
  for (std::string_view name : kExportNames) EXPECT_NE(dlsym(core.handle, std::string(name).c_str()), nullptr) << name;
  for (std::string_view name : kMoveExportNames) {
    EXPECT_NE(dlsym(core.handle, std::string(name).c_str()), nullptr) << name;
  }
  // Code of the library's own, with C++ names: hidden.
  EXPECT_EQ(dlsym(core.handle, "_ZN6korvel4core9lifecycle7ErrBusyEv"), nullptr);
  EXPECT_EQ(dlsym(core.handle, "_ZN6korvel4core4capi9coreStateEv"), nullptr);

  FILE* nm = popen("nm -D --defined-only " DRAXO_CORE_PATH " 2>/dev/null", "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> defined;
  char line[4096];
  while (fgets(line, sizeof line, nm) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto space = text.rfind(' ');
    if (space == std::string::npos) continue;
    const std::string type = text.size() > 2 && space >= 2 ? text.substr(space - 1, 1) : "";
    std::string name = text.substr(space + 1);
    if (const auto at = name.find('@'); at != std::string::npos) name.resize(at);
    if (type == "A") continue;  // version definitions, not symbols
    defined.insert(name);
  }
  const int status = pclose(nm);
  if (defined.empty()) {
    if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true") {
      FAIL() << "nm unavailable (status " << status << ")";
    }
    GTEST_SKIP() << "nm unavailable to list the dynamic symbols";
  }
  std::set<std::string> want(kExportNames.begin(), kExportNames.end());
  want.insert(kMoveExportNames.begin(), kMoveExportNames.end());
  EXPECT_EQ(defined, want);
}

TEST_F(CInterfaceTest, NoTunnelReplies) {
  EXPECT_EQ(core.State(), 0);
  EXPECT_EQ(core.IsRunning(), 0);
  EXPECT_EQ(core.take(core.Status()), R"({"error":"","running":false})");
  EXPECT_EQ(core.take(core.QualityMetrics()), R"({"live":false})");
  EXPECT_EQ(core.take(core.AppRoutesStatus()), "off");
  EXPECT_EQ(core.take(core.Diagnostics()), "");
  EXPECT_EQ(core.take(core.BlockedEvents()), "[]");
  core.ClearDiagnostics();
  core.ClearBlockedEvents();
  core.FreeString(nullptr);
  EXPECT_EQ(core.take(core.Renew(envelope().c_str(), roots.c_str())), kUnknown);
  core.Stop();
  EXPECT_EQ(core.take(core.BlockNotice(nullptr, nullptr)), kUnsupportedNotice);
  EXPECT_EQ(core.take(core.BlockNotice(freshID().c_str(), R"({"method":"block_notice_snapshot"})")),
            kUnsupportedNotice);
}

// Every text result is the caller's to free, and freeing it returns all of it: many rounds of
// every text export, each result freed once, leave the heap where it was (a leak of even a
// few bytes a result would show as thousands of bytes).
TEST_F(CInterfaceTest, EveryTextResultIsFreedByDraxoFreeString) {
  const std::string id = freshID();
  const std::string env = envelope();
  auto round = [&] {
    char* results[] = {core.Status(), core.QualityMetrics(), core.AppRoutesStatus(), core.Diagnostics(),
                       core.BlockedEvents(), core.BlockNotice(id.c_str(), "{}"), core.SetAppRoutes("{}"),
                       core.StopOwned(id.c_str()), core.RenewOwned(id.c_str(), env.c_str(), roots.c_str(), "", 0),
                       core.Renew(env.c_str(), roots.c_str())};
    for (char* text : results) {
      ASSERT_NE(text, nullptr);
      core.FreeString(text);
    }
  };
  for (int i = 0; i < 50; ++i) round();  // the library's own state settles first
  const std::size_t before = ::mallinfo2().uordblks;
  for (int i = 0; i < 2000; ++i) round();
  const std::size_t after = ::mallinfo2().uordblks;
  EXPECT_LT(after, before + 4096) << "in use before " << before << ", after " << after;
  EXPECT_EQ(core.take(core.SetAppRoutes("")), "OK stored (no tunnel yet)");
}

TEST_F(CInterfaceTest, IdsAreChecked) {
  const std::string bad[] = {"", "0123456789ABCDEF0123456789ABCDEF", std::string(31, 'a'), std::string(33, 'a'),
                             std::string(100000, 'a')};
  EXPECT_EQ(core.take(core.PrepareStart(nullptr, nullptr, 0)), kIDRequired);
  EXPECT_EQ(core.take(core.PrepareStartWithBlockNotice(nullptr, nullptr, 0, nullptr)), kIDRequired);
  EXPECT_EQ(core.take(core.StopOwned(nullptr)), kIDRequired);
  EXPECT_EQ(core.take(core.RenewOwned(nullptr, nullptr, nullptr, nullptr, 0)), kIDRequired);
  for (const std::string& id : bad) {
    EXPECT_EQ(prepare(id), kIDRequired);
    EXPECT_EQ(core.take(core.PrepareStartWithBlockNotice(id.c_str(), "", 1, "{}")), kIDRequired);
    EXPECT_EQ(stop(id), kIDRequired);
    EXPECT_EQ(core.take(core.RenewOwned(id.c_str(), "", "", "", 0)), kIDRequired);
  }
  // Valid but never reserved.
  const std::string id = freshID();
  EXPECT_EQ(stop(id), kUnknown);
  EXPECT_EQ(core.take(core.RenewOwned(id.c_str(), "", "", "", 0)), kUnknown);
  EXPECT_EQ(startPrepared(id, envelope(), kSeed, roots), kUnknown);
  EXPECT_EQ(core.take(core.StartPrepared(nullptr, nullptr, nullptr, nullptr, nullptr)), kUnknown);
}

TEST_F(CInterfaceTest, StartWithAnotherDeviceKeyIsRefusedByTheTunnelStart) {
  if (!startsAllowed()) GTEST_SKIP() << "starts need a network namespace of the test's own";
  const std::string id = freshID();
  ASSERT_EQ(prepare(id), "OK");
  EXPECT_EQ(core.State(), 0);
  EXPECT_EQ(core.take(core.RenewOwned(id.c_str(), envelope().c_str(), roots.c_str(), "", 0)), kUnknown);
  EXPECT_EQ(prepare(freshID()), kBusy);
  EXPECT_EQ(prepare(id), kBusy);
  EXPECT_EQ(startPrepared(id, envelope(), kSeed, roots), kUnavailable);
  // The failed start drained the id.
  EXPECT_EQ(startPrepared(id, envelope(), kSeed, roots), kUnknown);
  EXPECT_EQ(stop(id), "OK");
  EXPECT_EQ(prepare(id), kUnknown);
  EXPECT_EQ(core.take(core.Status()), R"({"error":"","running":false})");

  // The same with the block-notice form of the reservation.
  const std::string other = freshID();
  ASSERT_EQ(core.take(core.PrepareStartWithBlockNotice(other.c_str(), "{}", 1, R"({"title":"x"})")), "OK");
  EXPECT_EQ(core.take(core.StartPrepared(other.c_str(), envelope().c_str(), kSeed, roots.c_str(), "KorvelVPN DRAXO")),
            kUnavailable);
  EXPECT_EQ(stop(other), "OK");
}

TEST_F(CInterfaceTest, ProfileAndSeedErrors) {
  if (!startsAllowed()) GTEST_SKIP() << "starts need a network namespace of the test's own";
  struct Case {
    const char* name;
    std::string envelope;
    const char* seed;
    std::string roots;
    std::vector<std::string> parts;
  };
  const std::string good = envelope();
  TestTrustRoot other = TestTrustRoot::generate("draxo-test-1");
  const Case cases[] = {
      {"seed first", "not json", "not base64!", "also not json",
       {"ERR draxo: device seed is not base64: illegal base64 data"}},
      // A null seed is the empty text, whose length the tunnel start checks.
      {"null seed", good, nullptr, roots, {"ERR draxo: start tunnel: DRAXO local key unavailable"}},
      {"envelope not JSON", "definitely not an envelope", kSeed, roots,
       {"ERR draxo: profile rejected: ", "(envelope 26 bytes (not JSON: ", "starts \"definitely not an envelo\")",
        ", roots " + std::to_string(roots.size()) + " bytes keys=[draxo-test-1])"}},
      {"roots not JSON", good, kSeed, "{",
       {"ERR draxo: profile rejected: DRAXO invalid roots (envelope " + std::to_string(good.size()) +
            " bytes keys=[key_id payload schema_version signature], roots 1 bytes (not JSON: "}},
      {"roots key not 32 bytes", good, kSeed, R"({"draxo-test-1":"AAAA"})",
       {"ERR draxo: profile rejected: DRAXO invalid signing key (envelope "}},
      {"roots too large", good, kSeed, std::string(20000, ' '),
       {"ERR draxo: profile rejected: DRAXO profile too large (envelope ", ", roots 16385 bytes (not JSON: "}},
      {"envelope too large", std::string(17 * 1024 * 1024, 'x'), kSeed, roots,
       {"ERR draxo: profile rejected: DRAXO profile too large (envelope 16777217 bytes (not JSON: "}},
      {"another signer", signProfile(other, sampleProfile(time::SystemClock::instance().wallNow())).marshalJSON(),
       kSeed, roots, {"ERR draxo: profile rejected: "}},
  };
  for (const Case& c : cases) {
    const std::string id = freshID();
    ASSERT_EQ(prepare(id), "OK") << c.name;
    const std::string reply = core.take(core.StartPrepared(id.c_str(), c.envelope.c_str(), c.seed, c.roots.c_str(), nullptr));
    for (const std::string& part : c.parts) EXPECT_NE(reply.find(part), std::string::npos) << c.name << ": " << reply;
    EXPECT_EQ(stop(id), "OK") << c.name;
  }
}

TEST_F(CInterfaceTest, LegacyFamily) {
  if (!startsAllowed()) GTEST_SKIP() << "starts need a network namespace of the test's own";
  core.SetFeatures(R"({"mode":"d1"})", 1);
  EXPECT_EQ(core.take(core.Start(envelope().c_str(), kSeed, roots.c_str(), nullptr)), kUnavailable);
  core.SetFeatures(nullptr, 0);
  const std::string empty = core.take(core.Start(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(empty.rfind("ERR draxo: profile rejected: DRAXO invalid roots (envelope 0 bytes (not JSON: ", 0), 0u)
      << empty;
  // The legacy start ended: the legacy renewal finds nothing, the stop does nothing.
  EXPECT_EQ(core.take(core.Renew(envelope().c_str(), roots.c_str())), kUnknown);
  core.Stop();
}

TEST_F(CInterfaceTest, LegacyAndOwnedNeverCross) {
  const std::string id = freshID();
  ASSERT_EQ(prepare(id), "OK");
  // A legacy start while an owned operation is reserved is refused; the legacy stop leaves
  // the reservation alone.
  EXPECT_EQ(core.take(core.Start(envelope().c_str(), kSeed, roots.c_str(), nullptr)), kBusy);
  core.Stop();
  EXPECT_EQ(prepare(freshID()), kBusy);
  EXPECT_EQ(core.take(core.Renew(envelope().c_str(), roots.c_str())), kUnknown);
  EXPECT_EQ(stop(id), "OK");
  // A stopped reservation is gone: a new one may be made.
  const std::string next = freshID();
  EXPECT_EQ(prepare(next), "OK");
  core.Stop();
  EXPECT_EQ(stop(next), "OK");
}

TEST_F(CInterfaceTest, ApplicationRoutesWithoutAnEngine) {
  struct Case {
    std::string routes;
    std::string want;
  } cases[] = {
      {R"({"C:\\Apps\\browser.exe":"direct","game.exe":"tunnel"})", "OK stored (no tunnel yet)"},
      {"", "OK stored (no tunnel yet)"},
      {"[1]", "ERR app routes: not a JSON object"},
      {R"({"a.exe":1})", "ERR app routes: the route of \"a.exe\" is not a text"},
      {R"({"a.exe":"direct","a.exe":"tunnel"})", "ERR app routes: duplicate-key at byte "},
      {"{", "ERR app routes: "},
      {"\"text\"", "ERR app routes: not a JSON object"},
      {R"({"a.exe":"direct"})" + std::string(70000, ' '), "ERR app routes: text longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    const std::string reply = core.take(core.SetAppRoutes(c.routes.c_str()));
    EXPECT_EQ(reply.rfind(c.want, 0), 0u) << c.routes.substr(0, 40) << " -> " << reply;
  }
  EXPECT_EQ(core.take(core.SetAppRoutes(nullptr)), "OK stored (no tunnel yet)");
  EXPECT_EQ(core.take(core.AppRoutesStatus()), "off");
}

TEST_F(CInterfaceTest, ConcurrentCallersFromSeveralThreads) {
  if (!startsAllowed()) GTEST_SKIP() << "starts need a network namespace of the test's own";
  const std::string env = envelope();
  std::atomic<int> starts{0};
  std::atomic<int> bad{0};
  std::mutex mu;
  std::vector<std::string> replies;
  auto wrong = [&](const std::string& reply) {
    bad.fetch_add(1);
    std::lock_guard lock(mu);
    replies.push_back(reply);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const std::string id = freshID();
        const std::string prepared = prepare(id);
        if (prepared == "OK") {
          starts.fetch_add(1);
          const std::string started = startPrepared(id, env, kSeed, roots);
          if (started != kUnavailable) wrong("start " + started);
          if (const std::string stopped = stop(id); stopped != "OK") wrong("stop " + stopped);
        } else if (prepared != kBusy) {
          wrong("prepare " + prepared);
        }
        const int state = core.State();
        if (state < 0 || state > 2) bad.fetch_add(1);
        if (core.take(core.Status()) != R"({"error":"","running":false})") bad.fetch_add(1);
        if (core.take(core.QualityMetrics()) != R"({"live":false})") bad.fetch_add(1);
        if (core.take(core.SetAppRoutes(t % 2 ? "" : R"({"x.exe":"direct"})")) != "OK stored (no tunnel yet)") {
          bad.fetch_add(1);
        }
        if (core.take(core.BlockNotice(id.c_str(), "{}")) != kUnsupportedNotice) bad.fetch_add(1);
        if (i % 5 == 0) {
          const std::string legacy = core.take(core.Start(env.c_str(), kSeed, roots.c_str(), nullptr));
          // Another thread's legacy stop may cancel this start: no prefix in the legacy reply.
          if (legacy != kUnavailable && legacy != kBusy && legacy != "ERR draxo: original owned operation canceled") {
            wrong("legacy " + legacy);
          }
          core.Stop();
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(starts, 0);
  EXPECT_EQ(bad, 0);
  for (const std::string& reply : replies) ADD_FAILURE() << reply;
  EXPECT_EQ(core.take(core.SetAppRoutes("")), "OK stored (no tunnel yet)");
}

}  // namespace
}  // namespace korvel::core::capi
