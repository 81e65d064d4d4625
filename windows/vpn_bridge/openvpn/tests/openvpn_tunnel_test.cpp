/*
 * Drives the bridge's connect, disconnect, status, shutdown and start-up clean-up against
 * simulated tools, processes, files, routes and names. A test first arranges what goes differently
 * (a missing file, a scripted exit, a silent program), since a connect runs to its answer within
 * one call. It then checks the answer, the log lines and the order of tool calls. The bridge's
 * record and the simulated system are shared by all steps of a test, so a failed connect or a
 * disconnect is followed by a check that nothing remains of either.
 */
#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/openvpn/tests/openvpn_world.h"

namespace korvel::runner::openvpn_testing {
namespace {

// The program's start as toolCalls() words it: name, profile and log only. The full argument list
// is compared in the script test below.
const std::string kOpenVpnRun = std::string("openvpn.exe ") + kProfilePath + " " + kToolLog;

class OpenVpnTunnelTest : public OpenVpnWorld {};

TEST_F(OpenVpnTunnelTest, ConnectRunsTheProfileOverItsAdapterBehindTheServerRouteAndDisconnectUndoesAll) {
  ASSERT_EQ(connect(), MethodOutcome::success(true));

  // The /32 prefix is longer than that of a default route, so packets to the server keep leaving
  // through Ethernet even when the tunnel takes over the rest of the traffic.
  EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0",
                                 "Ethernet 198.51.100.9/32 via 192.168.1.1 metric 1"}));
  // This profile carries no IPv6 of its own, so the connect sends ::/0 to the loopback interface;
  // otherwise IPv6 traffic would bypass the tunnel.
  EXPECT_EQ(routeLines(pw::IpFamily::ipv6), (Lines{"Loopback Pseudo-Interface 1 ::/0 on-link metric 1"}));
  EXPECT_NE(adapter, 0u);
  // The stale adapter goes, a new one is made, then the program runs the stored profile.
  const auto calls = tools.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, sim::ToolCallKind::tapctlDelete);
  EXPECT_EQ(calls[1].kind, sim::ToolCallKind::tapctlCreate);
  EXPECT_EQ(calls[2].kind, sim::ToolCallKind::openvpnRun);
  EXPECT_EQ(toolCalls()[2], kOpenVpnRun);
  EXPECT_EQ(calls[2].launch.workingFolder, u"C:\\Program Files\\KorvelVPN\\vpn");
  EXPECT_TRUE(calls[2].launch.hidden);
  const auto stored = files.read(kProfilePath);
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::string(stored->begin(), stored->end()), kProfile);
  // The connect has already answered, yet the program must still be running: it is the tunnel, and
  // its handle stays in the bridge's record.
  EXPECT_EQ(processes.running().size(), 1u);
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "openvpn");
  EXPECT_EQ(run("status"), MethodOutcome::success("connected"));

  ASSERT_EQ(run("openvpnDisconnect"), MethodOutcome::success(true));
  expectNothingLeft();
  EXPECT_EQ(tools.calls().back().kind, sim::ToolCallKind::tapctlDelete);
  EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));

  const Lines expected{"=== OpenVPNConnect() ===",
                       "ovpn step2: detect gateway + resolve remote",
                       "ovpn step3a: tapctl delete (stale adapter)",
                       "ovpn step3a: tapctl create",
                       "ovpn step3b: launching openvpn.exe",
                       "ovpn step4: waiting up to 30s for tunnel negotiation",
                       "ovpn step4b: blocking IPv6 (no IPv6 tunnel support)",
                       "ovpn step5: scheduling primary-adapter DNS hardening (background)",
                       "=== OpenVPNConnect() done: kConnected ===",
                       "=== OpenVPNDisconnect() ===",
                       "=== OpenVPNDisconnect() done ==="};
  Lines seen;
  // Keeps only the expected lines, so lines logged by other modules do not disturb the comparison.
  // Order and repeats still count: a step logged twice appears twice in seen and fails the test.
  for (const auto& line : logTexts()) {
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(OpenVpnTunnelTest, TheProgramRunsNoScriptOfTheProfileWhateverTheProfileSays) {
  // The level 3 and the up command are stored in the profile as they stand; the connect does not
  // edit them out but outranks them on the command line.
  const std::string profile = std::string(kProfile) + "script-security 3\nup C:\\Users\\Public\\x.cmd\n";
  ASSERT_EQ(connect(profile), MethodOutcome::success(true));
  const auto calls = tools.calls();
  ASSERT_EQ(calls.size(), 3u);
  Lines arguments;
  for (const auto& argument : calls[2].launch.arguments) arguments.push_back(pw::strictUtf8FromUtf16(argument));
  ASSERT_FALSE(arguments.empty());
  // The first entry precedes the list the connect hands over, which begins with --config. The
  // assertion before it matters because erasing from an empty vector is undefined.
  arguments.erase(arguments.begin());
  // openvpn takes the last setting: the level after the profile is the one that holds.
  EXPECT_EQ(arguments, (Lines{"--config", kProfilePath, "--script-security", "1", "--windows-driver", "wintun",
                              "--dev-node", "KorvelVPN-OVPN", "--log", kToolLog, "--verb", "3"}));
}

TEST_F(OpenVpnTunnelTest, TheTunnelIsUpWhenTheProgramReportsItNegotiatedNotWhenItIsMerelyAlive) {
  negotiatesAtStart = false;
  bool written = false;
  // Still negotiating after the five seconds an alive process was once given; done at 8 s.
  const auto outcome = connect(kProfile, [&](time::Duration since) {
    // The flag makes the log appear once, at the first step at or after 8 s; until then each look
    // of the connect finds no line and a living program.
    if (!written && since >= 8s) {
      files.putFile(kToolLog, bytes(kNegotiatedLog));
      written = true;
    }
  });
  ASSERT_EQ(outcome, MethodOutcome::success(true));
  // The log is looked at every 250 ms, so a line written at 8 s is found by about 8.25 s. The
  // upper bound would catch a connect that sits out a longer fixed wait.
  EXPECT_GE(answeredAfter, 8s);
  EXPECT_LT(answeredAfter, 9s);
  EXPECT_EQ(run("status"), MethodOutcome::success("connected"));
}

TEST_F(OpenVpnTunnelTest, AProgramThatNeverReportsTheTunnelFailsTheConnectAtTheBoundAndIsUndone) {
  negotiatesAtStart = false;
  const auto outcome = connect();
  EXPECT_EQ(outcome, MethodOutcome::error("CONNECT_FAILED",
                                          "OpenVPN did not negotiate the tunnel within 30 s. Check openvpn.log."));
  // The limit is tested after each look at the log, and looks are 250 ms apart, so the wait gives
  // up shortly after 30 s and never before it.
  EXPECT_GE(answeredAfter, 30s);
  EXPECT_LT(answeredAfter, 31s);
  expectNothingLeft();
  EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
}

TEST_F(OpenVpnTunnelTest, ALogLeftByAnEarlierRunDoesNotCountAsThisRunsNegotiation) {
  // The connect deletes this file before it starts the program. Were it kept, the first look would
  // find the negotiated line and report a tunnel, although this run's program stays silent.
  files.putFile(kToolLog, bytes(kNegotiatedLog));
  negotiatesAtStart = false;
  EXPECT_EQ(connect().errorCode(), "CONNECT_FAILED");
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, AProgramThatEndsWhileNegotiatingFailsTheConnectWithItsCodeAndIsUndone) {
  negotiatesAtStart = false;
  // The program lives for 1 s and writes no line. With a look every 250 ms its end is noticed by
  // about 1.25 s, long before the 30 s limit.
  tools.script(sim::ToolCallKind::openvpnRun, {.exitCode = 1, .runsFor = 1s});
  EXPECT_EQ(connect(), MethodOutcome::error("CONNECT_FAILED", "OpenVPN process exited prematurely. Check openvpn.log."));
  EXPECT_TRUE(logHas("ERROR: openvpn.exe exited prematurely, code=1 \u2014 check openvpn.log"));
  // Seen within a poll of its end, not at the end of a fixed wait.
  EXPECT_LT(answeredAfter, 1500ms);
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, AProgramThatCannotStartFailsWithLaunchFailedAndIsUndone) {
  // By the time the start is refused, the profile, the server route and the adapter already exist,
  // so finding nothing left shows that the rollback covers them without a process to stop.
  processes.failStart("openvpn.exe", pw::code(pw::Win32Error::accessDenied));
  EXPECT_EQ(connect(), MethodOutcome::error("LAUNCH_FAILED", "Failed to launch openvpn.exe"));
  EXPECT_TRUE(logHas("ERROR: Failed to launch openvpn.exe"));
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, WithoutTheProgramTheConnectAnswersMissingBinaryAndChangesNothing) {
  // The program is looked for before the profile is written and before any route or adapter is
  // made, so this failure only has to clear the record.
  files.remove(kOpenVpnExe);
  EXPECT_EQ(connect(), MethodOutcome::error("MISSING_BINARY",
                                            "openvpn.exe not found in C:\\Program Files\\KorvelVPN\\vpn. Download "
                                            "OpenVPN Community 2.6+ for Windows and copy openvpn.exe (and "
                                            "dependencies) into the vpn/ subfolder."));
  EXPECT_TRUE(logHas("ERROR: openvpn.exe not found at C:\\Program Files\\KorvelVPN\\vpn\\openvpn.exe"));
  EXPECT_TRUE(tools.calls().empty());
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, AProfileThatCannotBeStoredFailsBeforeAnythingRuns) {
  // Fails the creation of the profile file, which comes after the check for openvpn.exe but before
  // the route, the adapter and the start. Folders made for the file have to be removed as well.
  files.failSecured(sim::SecuredOp::createNew, pw::code(pw::Win32Error::accessDenied));
  const auto outcome = connect();
  EXPECT_EQ(outcome.errorCode(), "CONFIG_WRITE_FAILED");
  EXPECT_TRUE(tools.calls().empty());
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, WithoutTapctlTheConnectWarnsAndGoesOn) {
  files.remove(kTapctlExe);
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  EXPECT_TRUE(logHas("WARNING: tapctl.exe not found; OpenVPN will try to auto-create adapter (likely to fail on "
                     "systems without OpenVPN service)"));
  // Without tapctl neither the delete nor the create is attempted, which leaves the program's
  // start as the only call. The disconnect skips its adapter delete for the same reason.
  EXPECT_EQ(toolCalls(), (Lines{kOpenVpnRun}));
  ASSERT_EQ(run("openvpnDisconnect"), MethodOutcome::success(true));
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, AFailingTapctlCreateIsOnlyAWarning) {
  // The create's exit code only decides whether a warning is logged. Success still rests on the
  // program's own log, which here reports the tunnel as usual.
  tools.script(sim::ToolCallKind::tapctlCreate, {.exitCode = 5});
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  EXPECT_TRUE(logHas("WARNING: tapctl create returned 5; OpenVPN may fail to open wintun adapter"));
}

TEST_F(OpenVpnTunnelTest, TheServerRouteFollowsTheRemoteLineAndItsAbsenceNeverFailsTheConnect) {
  names.add("vpn.example", {*netstack::IpAddress::parse("203.0.113.9")});
  struct Case {
    const char* remote;
    const char* route;  // nullptr: none
  };
  const Case cases[] = {
      {"# remote 198.51.100.1\n\tremote vpn.example 443 tcp\n", "Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1"},
      {"remote nowhere.example\n", nullptr},
      {"remote 2001:db8::9\n", nullptr},
      {"proto udp\n", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(connect(std::string("client\n") + c.remote), MethodOutcome::success(true)) << c.remote;
    Lines expected{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"};
    if (c.route) expected.push_back(c.route);
    EXPECT_EQ(routeLines(), expected) << c.remote;
    // Disconnecting in each round keeps one case's server route from showing up in the next case's
    // list.
    ASSERT_EQ(run("openvpnDisconnect"), MethodOutcome::success(true));
    expectNothingLeft();
  }
}

TEST_F(OpenVpnTunnelTest, AProfileCarryingIpv6IsNotBlocked) {
  // The added line alone makes the difference, since the same profile without it gets IPv6
  // blocked. Its mixed capitals show that letter case does not matter to the check.
  ASSERT_EQ(connect(std::string(kProfile) + "Redirect-Gateway def1 IPV6\n"), MethodOutcome::success(true));
  EXPECT_TRUE(routeLines(pw::IpFamily::ipv6).empty());
  EXPECT_TRUE(logHas("ovpn step4b: config carries real IPv6, not blocking"));
}

TEST_F(OpenVpnTunnelTest, TheStatusOfATunnelWhoseProgramEndedIsDisconnected) {
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  // Ends the program behind the bridge's back: the record still says connected (state 2), and the
  // status has to notice the exit through the process handle.
  for (const auto id : processes.running()) processes.terminate(id, 1);
  EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
  // The app's stop then removes what is left.
  ASSERT_EQ(run("openvpnDisconnect"), MethodOutcome::success(true));
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, AConnectOverItsOwnTunnelReplacesItAndTheGeneralDisconnectTakesItDown) {
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  const auto first = processes.running();
  ASSERT_EQ(first.size(), 1u);
  // The second connect finds state 2 under its own protocol, so it removes the old route, IPv6
  // block, DNS hardening and program before starting afresh. A different process id proves that
  // the program was restarted.
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  const auto second = processes.running();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
  // The default route and one server route, the same as after a single connect.
  EXPECT_EQ(routeLines().size(), 2u);

  ASSERT_EQ(run("disconnect"), MethodOutcome::success(true));
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, AnotherEnginesTunnelIsNeitherReplacedNorResetByOpenVpn) {
  // Written into the record by hand; no such tunnel runs. The protocol name is what makes OpenVPN
  // treat the record as another engine's.
  bridge->activeProtocol = "wireguard";
  bridge->engineState = 2;
  bridge->serverRouteAddress = "198.51.100.7";
  // Its DNS limit stays in force.
  ASSERT_EQ(wfpPort->openEngine({.dynamic = true}, bridge->dnsPolicy.dnsFilterSession), 0u);
  EXPECT_EQ(connect(), MethodOutcome::error("CONNECT_FAILED",
                                            "Another tunnel (wireguard) is running; disconnect it before starting "
                                            "OpenVPN"));
  EXPECT_TRUE(tools.calls().empty());
  EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
  // Answers true although another engine is recorded: only OpenVPN's adapter and profile are
  // removed, while the state, the server route and the filter session stay as they were.
  ASSERT_EQ(run("openvpnDisconnect"), MethodOutcome::success(true));
  EXPECT_EQ(bridge->activeProtocol, "wireguard");
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->serverRouteAddress, "198.51.100.7");
  EXPECT_EQ(wfp.openSessions(), 1u);
  // The session and the record were set up by hand, and OpenVPN leaves both alone, so the test
  // takes them back itself.
  wfpPort->closeEngine(bridge->dnsPolicy.dnsFilterSession);
  bridge->dnsPolicy.dnsFilterSession = {};
  bridge->activeProtocol.clear();
  bridge->engineState = 0;
  bridge->serverRouteAddress.clear();
}

TEST_F(OpenVpnTunnelTest, DisconnectWithoutATunnelAnswersTrue) {
  // An empty record counts as OpenVPN's own, so the whole teardown runs, and every step of it must
  // cope with having nothing to undo.
  ASSERT_EQ(run("openvpnDisconnect"), MethodOutcome::success(true));
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, TheShutdownTakesARunningTunnelDownWithItsProfile) {
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  // StopOpenVpnAtShutdown covers only the program and the adapter; routes, DNS and the profile are
  // taken down by other steps of the shutdown, so this checks them together.
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  expectNothingLeft();
}

TEST_F(OpenVpnTunnelTest, TheStartUpCleanUpRemovesAProfileAnEarlierRunLeft) {
  // The bridge has to go first, because the clean-up under test runs when a bridge starts; the
  // leftovers are put in place between the two.
  whileTimeMoves([this] { DestroyVpnBridge(bridge); });
  // What a run that crashed with a tunnel up leaves behind.
  files.addFolder("C:\\ProgramData\\KorvelVPN\\OpenVPN");
  files.putFile(kProfilePath, bytes(kProfile));
  startBridge();
  EXPECT_FALSE(files.exists(kProfilePath));
  // The clean-up takes the emptied folders too, up to and including KorvelVPN, not just the file.
  EXPECT_FALSE(files.folderExists("C:\\ProgramData\\KorvelVPN"));
}

}  // namespace
}  // namespace korvel::runner::openvpn_testing
