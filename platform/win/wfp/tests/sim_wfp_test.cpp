/*
 * Checks the simulated engine through the port, as a caller would use it, and reads the outcome
 * back from the engine behind it. The fixture supplies one host, its engine and one port; tests
 * that need a second process or a fresh engine make their own. They cover how long filters last,
 * transactions, scripted failures, the refusal of malformed filters and the lookup of application
 * ids.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/errors/win32_error.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/wfp/sim_wfp.h"

namespace korvel::platform::win {
namespace {

constexpr std::uint32_t kAccessDenied = code(Win32Error::accessDenied);

// Weight 1 and no conditions make a filter that the engine accepts, so a refusal in the tests
// using it comes from a script or from the session, not from the filter's content.
WfpFilter blockAll(std::string name, WfpLayer layer = WfpLayer::aleAuthConnectV4) {
  return WfpFilter{std::move(name), layer, WfpAction::block, 1, {}};
}

// Names come in the order of the ids, so comparing with a list also checks the order of adding.
std::vector<std::string> namesInForce(const sim::SimWfp& wfp) {
  std::vector<std::string> names;
  for (const auto& f : wfp.filters()) names.push_back(f.filter.displayName);
  return names;
}

class SimWfpTest : public ::testing::Test {
 protected:
  WfpEngine open(WfpPort& on, bool dynamic = true) {
    WfpEngine engine;
    // EXPECT rather than ASSERT, because the fatal macros only compile in functions returning
    // void.
    EXPECT_EQ(on.openEngine(WfpSessionOptions{.dynamic = dynamic}, engine), 0u);
    EXPECT_TRUE(engine);
    return engine;
  }

  time::VirtualClock clock;
  sim::SimHost host{clock};
  sim::SimWfp& wfp = host.facet<sim::SimWfp>();
  // Declared last so that it is destroyed first: its destructor ends the process in the engine,
  // which has to exist still at that point.
  std::unique_ptr<WfpPort> port = makeSimWfpPort(host);
};

using Names = std::vector<std::string>;

TEST_F(SimWfpTest, DynamicSessionsTakeTheirFiltersWhenTheyCloseOrTheirProcessEnds) {
  const auto dynamic = open(*port);
  // The second argument makes the session non-dynamic, so its filters are to stay after the close.
  const auto lasting = open(*port, false);
  std::uint64_t id = 0;
  ASSERT_EQ(port->addFilter(dynamic, blockAll("dynamic"), &id), 0u);
  EXPECT_NE(id, 0u);
  ASSERT_EQ(port->addFilter(lasting, blockAll("lasting")), 0u);
  EXPECT_EQ(namesInForce(wfp), (Names{"dynamic", "lasting"}));
  // The id handed back by the add is the one the engine lists, and the first filter added comes
  // first.
  EXPECT_EQ(wfp.filters().front().id, id);

  ASSERT_EQ(port->closeEngine(dynamic), 0u);
  ASSERT_EQ(port->closeEngine(lasting), 0u);
  EXPECT_EQ(namesInForce(wfp), (Names{"lasting"}));
  EXPECT_EQ(wfp.openSessions(), 0u);
  // A closed handle is no handle.
  EXPECT_EQ(port->closeEngine(dynamic), code(Win32Error::invalidHandle));
  EXPECT_EQ(port->addFilter(dynamic, blockAll("late")), code(Win32Error::invalidHandle));
  // A default handle names no session, because the engine counts its handles up from 1.
  EXPECT_EQ(port->beginTransaction(WfpEngine{}), code(Win32Error::invalidHandle));

  // Another process's dynamic session goes when that process ends, and only its own.
  auto other = makeSimWfpPort(host);
  const auto theirs = open(*other);
  const auto mine = open(*port);
  ASSERT_EQ(other->addFilter(theirs, blockAll("theirs")), 0u);
  ASSERT_EQ(port->addFilter(mine, blockAll("mine")), 0u);
  // Destroying the port is what ends the process. The filter named lasting belongs to no session
  // any more, so it stays along with the one of the surviving port.
  other.reset();
  EXPECT_EQ(namesInForce(wfp), (Names{"lasting", "mine"}));
  EXPECT_EQ(wfp.openSessions(), 1u);
}

TEST_F(SimWfpTest, TransactionsShowTheirFiltersOnlyFromTheCommit) {
  const auto engine = open(*port);
  // Without a transaction both calls are refused, and the session remains usable for the begin
  // that follows.
  EXPECT_EQ(port->commitTransaction(engine), code(Win32Error::fwpNoTxnInProgress));
  EXPECT_EQ(port->abortTransaction(engine), code(Win32Error::fwpNoTxnInProgress));

  ASSERT_EQ(port->beginTransaction(engine), 0u);
  // The refused second begin leaves the first transaction open, so the add after it still goes to
  // the pending list.
  EXPECT_EQ(port->beginTransaction(engine), code(Win32Error::fwpTxnInProgress));
  ASSERT_EQ(port->addFilter(engine, blockAll("aborted")), 0u);
  EXPECT_TRUE(wfp.filters().empty());
  ASSERT_EQ(port->abortTransaction(engine), 0u);

  ASSERT_EQ(port->beginTransaction(engine), 0u);
  ASSERT_EQ(port->addFilter(engine, blockAll("committed")), 0u);
  EXPECT_TRUE(wfp.filters().empty());
  ASSERT_EQ(port->commitTransaction(engine), 0u);
  EXPECT_EQ(namesInForce(wfp), (Names{"committed"}));

  // A failed commit ends the transaction without its filters.
  wfp.failStep(sim::WfpStep::commitTransaction, kAccessDenied, 1);
  ASSERT_EQ(port->beginTransaction(engine), 0u);
  ASSERT_EQ(port->addFilter(engine, blockAll("lost")), 0u);
  EXPECT_EQ(port->commitTransaction(engine), kAccessDenied);
  // The commit that failed has already closed the transaction, so there is nothing left to retry;
  // the caller has to begin again and add the filters anew.
  EXPECT_EQ(port->commitTransaction(engine), code(Win32Error::fwpNoTxnInProgress));
  EXPECT_EQ(namesInForce(wfp), (Names{"committed"}));

  // Closing a session with a transaction open drops what the transaction held.
  const auto lasting = open(*port, false);
  // The session is non-dynamic on purpose: a dynamic one would lose its filters at the close
  // anyway, and the check could not tell pending filters from those in force.
  ASSERT_EQ(port->beginTransaction(lasting), 0u);
  ASSERT_EQ(port->addFilter(lasting, blockAll("never")), 0u);
  ASSERT_EQ(port->closeEngine(lasting), 0u);
  EXPECT_EQ(namesInForce(wfp), (Names{"committed"}));
}

TEST_F(SimWfpTest, ScriptedFilterFailuresHitTheChosenFilterOnly) {
  struct Case {
    const char* what;
    sim::WfpFilterFailure failure;
    std::vector<std::uint32_t> results;  // of adding a, b on v4, b on v6, b on v4, b on v4
  };
  const auto v6 = WfpLayer::aleAuthConnectV6;
  // The results follow from the counters. For the second add, b on v4 lowers skip from 1 to 0 and
  // passes, b on v6 lowers times from 1 to 0 and fails, and the last two find the script used up.
  // The filter a never matches, so it touches no counter.
  const std::vector<Case> cases{
      {"by name",
       {.displayName = "b", .code = kAccessDenied},
       {0, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied}},
      {"by name and layer", {.displayName = "b", .layer = v6, .code = kAccessDenied}, {0, 0, kAccessDenied, 0, 0}},
      {"once", {.displayName = "b", .code = kAccessDenied, .times = 1}, {0, kAccessDenied, 0, 0, 0}},
      {"the second add",
       {.displayName = "b", .code = kAccessDenied, .skip = 1, .times = 1},
       {0, 0, kAccessDenied, 0, 0}},
      {"no such filter", {.displayName = "c", .code = kAccessDenied}, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // A host of its own for each case keeps filters and half-used scripts from leaking into the
    // next one.
    sim::SimHost world(clock);
    auto& engine = world.facet<sim::SimWfp>();
    auto on = makeSimWfpPort(world);
    engine.failFilter(c.failure);
    const auto session = open(*on);
    // Elements of a braced list are evaluated from left to right, so the adds run in the order the
    // expected results are written in, which the skip and times counters depend on.
    std::vector<std::uint32_t> results{on->addFilter(session, blockAll("a")), on->addFilter(session, blockAll("b")),
                                       on->addFilter(session, blockAll("b", v6)), on->addFilter(session, blockAll("b")),
                                       on->addFilter(session, blockAll("b"))};
    EXPECT_EQ(results, c.results) << c.what;
    // What failed was not added.
    std::size_t added = 0;
    // A result of 0 means success, so the sum is the number of filters the engine should hold: 4
    // for the case by name and layer, 1 for the case by name.
    for (const auto r : results) added += r == 0 ? 1 : 0;
    EXPECT_EQ(engine.filters().size(), added) << c.what;
  }
}

TEST_F(SimWfpTest, ScriptedStepFailures) {
  wfp.failStep(sim::WfpStep::openEngine, kAccessDenied, 1);
  // Starts with a handle set, so that the check below shows the failed open cleared it instead of
  // finding it empty from the start.
  WfpEngine engine{99};
  EXPECT_EQ(port->openEngine({.dynamic = true}, engine), kAccessDenied);
  EXPECT_FALSE(engine);
  engine = open(*port);

  // A close that fails keeps the session and its filters in force.
  ASSERT_EQ(port->addFilter(engine, blockAll("kept")), 0u);
  wfp.failStep(sim::WfpStep::closeEngine, kAccessDenied, 1);
  // The script covers one call only, which is why the close at the end of the test goes through.
  EXPECT_EQ(port->closeEngine(engine), kAccessDenied);
  EXPECT_EQ(namesInForce(wfp), (Names{"kept"}));

  // With no count given the script stays until it is cleared, so the same code comes back twice.
  wfp.failStep(sim::WfpStep::beginTransaction, 0x80320010u);
  EXPECT_EQ(port->beginTransaction(engine), 0x80320010u);
  EXPECT_EQ(port->beginTransaction(engine), 0x80320010u) << "every call until cleared";
  wfp.clearFailures();
  // Success here also shows that the failed begins opened no transaction; otherwise the answer
  // would be fwpTxnInProgress.
  EXPECT_EQ(port->beginTransaction(engine), 0u);
  EXPECT_EQ(port->closeEngine(engine), 0u);
  // The session is dynamic, so the close that works takes away the filter which the failed close
  // had kept.
  EXPECT_TRUE(wfp.filters().empty());
}

TEST_F(SimWfpTest, TheEngineRefusesFiltersItCannotTake) {
  const auto v4 = WfpLayer::aleAuthConnectV4;
  const auto v6 = WfpLayer::aleAuthConnectV6;
  // Builds a filter whose only doubtful part is the condition passed in: the name is set, and 15
  // is the highest weight accepted, as the case with 16 shows.
  auto with = [](WfpLayer layer, WfpCondition condition) {
    return WfpFilter{"f", layer, WfpAction::permit, 15, {std::move(condition)}};
  };
  struct Case {
    const char* what;
    WfpFilter filter;
    std::uint32_t result;
  };
  // Each refused row breaks one rule, so its code points to that rule. The mask 0xFF00FF00 has set
  // bits after clear ones, and 129 is one past the longest IPv6 prefix. The rows expecting 0 hold
  // the limits that must still pass, such as a mask of all ones or all zeros.
  const std::vector<Case> cases{
      {"no display name", WfpFilter{"", v4, WfpAction::block, 1, {}}, code(Win32Error::fwpNullDisplayName)},
      {"weight past 15", WfpFilter{"f", v4, WfpAction::block, 16, {}}, code(Win32Error::fwpInvalidWeight)},
      {"flags match on a port", with(v4, {WfpField::ipRemotePort, WfpMatch::flagsAllSet, std::uint16_t{53}}),
       code(Win32Error::fwpMatchTypeMismatch)},
      {"a 32-bit port", with(v4, {WfpField::ipRemotePort, WfpMatch::equal, std::uint32_t{53}}),
       code(Win32Error::fwpTypeMismatch)},
      {"an interface as a number", with(v4, {WfpField::ipLocalInterface, WfpMatch::equal, std::uint32_t{5}}),
       code(Win32Error::fwpTypeMismatch)},
      {"an IPv6 address on IPv4", with(v4, {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV6Address{}}),
       code(Win32Error::fwpTypeMismatch)},
      {"an IPv4 mask on IPv6", with(v6, {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV4AddrMask{0, 0}}),
       code(Win32Error::fwpTypeMismatch)},
      {"a mask with holes",
       with(v4, {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV4AddrMask{0x0A000000, 0xFF00FF00}}),
       code(Win32Error::fwpInvalidNetMask)},
      {"a prefix past 128", with(v6, {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV6AddrMask{{}, 129}}),
       code(Win32Error::fwpInvalidNetMask)},
      {"a 255.255.255.255 mask", with(v4, {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV4AddrMask{~0u, ~0u}}), 0},
      {"a zero mask", with(v4, {WfpField::ipRemoteAddress, WfpMatch::equal, WfpV4AddrMask{0, 0}}), 0},
      {"flags all set", with(v6, {WfpField::flags, WfpMatch::flagsAllSet, kWfpConditionFlagIsLoopback}), 0},
      {"an interface", with(v6, {WfpField::ipLocalInterface, WfpMatch::equal, InterfaceLuid{7}}), 0},
  };
  // One session serves all the cases, since a refused add changes nothing in it.
  const auto engine = open(*port);
  for (const auto& c : cases) EXPECT_EQ(port->addFilter(engine, c.filter), c.result) << c.what;
}

TEST_F(SimWfpTest, AppIdsComeFromExistingFilesOnly) {
  auto& files = host.facet<sim::SimFileSystem>();
  files.addFolder("C:\\Program Files\\KorvelVPN");
  files.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {1});
  WfpAppId id;
  // Asks in another letter case than the file was stored with; the comparison below adds forward
  // slashes, and both spellings must give the same id.
  ASSERT_EQ(port->appIdFromFileName("C:\\PROGRAM FILES\\KorvelVPN\\Korvel_VPN.exe", id), 0u);
  EXPECT_EQ(id, wfpAppIdForPath("c:/program files/korvelvpn/korvel_vpn.exe"));
  EXPECT_EQ(port->appIdFromFileName("C:\\Program Files\\KorvelVPN\\vpn\\wstunnel.exe", id),
            code(Win32Error::fileNotFound));

  // The script uses yet another spelling of the path. The file does exist, and notFound differs
  // from the fileNotFound of a missing file, so the answer can only come from the script.
  wfp.failAppId("c:\\program files\\korvelvpn\\KORVEL_VPN.EXE", code(Win32Error::notFound));
  EXPECT_EQ(port->appIdFromFileName("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", id), code(Win32Error::notFound));
  wfp.clearFailures();
  // With the script cleared the lookup reaches the file system again and succeeds.
  EXPECT_EQ(port->appIdFromFileName("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", id), 0u);
}

}  // namespace
}  // namespace korvel::platform::win
