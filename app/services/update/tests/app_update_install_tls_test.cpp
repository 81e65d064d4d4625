// The updater from an offer to the installer launch, with its download from the local HTTPS
// backend: the ready state, the checks right before the launch, a failed launch that brings
// the stopped tunnel back in the same run, and a successful one that ends the app.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/services/update/app_update_flow.h"
#include "app/services/update/install/update_process_runner.h"
#include "app/services/update/tests/update_world.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;

// Answers each launch with the next scripted code (or failure) and keeps what it was given.
class ScriptedRunner final : public UpdateProcessRunner {
 public:
  toolkit::async::Future<int> run(const UpdateLaunch& launch) override {
    // Kept before the outcome is chosen, so a failed launch counts as well.
    launches.push_back(launch);
    // throws wins over code. The error arrives inside the future, and run itself returns normally.
    if (throws) return toolkit::async::makeFailedFuture<int>(std::make_exception_ptr(std::runtime_error("INVALID_ARGS")));
    return toolkit::async::makeReadyFuture(code);
  }
  int code = 0;
  bool throws = false;
  std::vector<UpdateLaunch> launches;
};

// Joins the flow to a real download, while the check, the tunnel, the launch and the app's exit
// are scripted or counted. Tests go through ready and then install, and read the counters to see
// how far the flow went.
class AppUpdateInstallTest : public testing::UpdateWorld {
 protected:
  void SetUp() override {
    UpdateWorld::SetUp();
    // Without an active base set-up the flow stays null and nothing is published.
    if (!active) return;
    UpdaterEnvironment env;
    env.check = [](bool) {
      return toolkit::async::makeReadyFuture(UpdateCheckResult{
          .offer = UpdateOffer{.version = "2.5.0", .target = UpdateOfferTarget::download, .link = "https://korvelvpn.test/download/windows"},
          .ok = true});
    };
    env.downloader = [this] { return downloader; };
    env.processRunner = runner;
    env.isVpnUp = [this] { return toolkit::async::makeReadyFuture(tunnelUp); };
    // Stopping also flips tunnelUp, so a later isVpnUp answers as it would after a real
    // disconnect.
    env.disconnectVpn = [this] {
      ++disconnects;
      tunnelUp = false;
      return toolkit::async::makeReadyFuture();
    };
    // The exit is only counted, so a test can go on and look at the state that the app would have
    // left behind.
    env.exitApp = [this] { ++exits; };
    env.appVersion = [] { return std::string("2.4.0"); };
    env.record = [this](const std::string& name, json::Json properties) { events.push_back({name, properties}); };
    flow = std::make_unique<AppUpdateFlow>(std::move(env));
    installer = installerBytes(120000);
    // The published version equals the one the scripted check offers. The last test publishes
    // another one to make the two disagree.
    publishRelease("2.5.0", installer);
  }

  // Checks (manual), downloads and answers the ready installer's path.
  std::string ready() {
    EXPECT_TRUE(pump(flow->check(UpdateCheckOrigin::manual)));
    toolkit::async::Future<bool> handled = flow->download();
    EXPECT_TRUE(pump(handled));
    EXPECT_TRUE(handled.value());
    EXPECT_EQ(flow->value().phase, UpdatePhase::ready) << flow->value().toString();
    // If the download failed, this gives an empty path after the failed expectations above instead
    // of throwing.
    return flow->installerPath().value_or("");
  }
  void install() { EXPECT_TRUE(pump(flow->restartToUpdate())); }
  std::shared_ptr<Preferences> prefs() {
    auto f = Preferences::getInstance();
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  // Shared with the flow, so a test can still change the outcome after the flow was built.
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  std::unique_ptr<AppUpdateFlow> flow;
  std::string installer;
  bool tunnelUp = true;
  int disconnects = 0;
  int exits = 0;
  std::vector<std::pair<std::string, json::Json>> events;
};

TEST_F(AppUpdateInstallTest, ADownloadedUpdateIsReadyWithTheTunnelWarning) {
  const std::string path = ready();
  const UpdateState state = flow->value();
  EXPECT_EQ(state.method, UpdateInstallMethod::innoSilent);
  EXPECT_TRUE(state.vpnConnected);
  EXPECT_EQ(state.received, state.total);
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder));
  std::ifstream in(path, std::ios::binary);
  // The installer has 120000 bytes; comparing digests keeps a mismatch readable.
  EXPECT_EQ(digestOf(std::string(std::istreambuf_iterator<char>(in), {})), digestOf(installer));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, "update_download_finished");
  EXPECT_EQ(events.back().second["source"], "bucket");
}

TEST_F(AppUpdateInstallTest, ASuccessfulLaunchRecordsThePendingInstallAndEndsTheApp) {
  const std::string path = ready();
  install();
  ASSERT_EQ(runner->launches.size(), 1u);
  EXPECT_EQ(runner->launches[0].environment.at("KORVEL_UPDATE_SETUP"), path) << "the path travels in the variable";
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(flow->value().phase, UpdatePhase::installing);
  // This is the record that ensurePendingInstallReported reads at the next start: target version,
  // version before, method and a fourth entry for the time.
  const std::optional<std::vector<std::string>> pending = prefs()->getStringList(AppUpdateFlow::kPendingInstallKey);
  ASSERT_TRUE(pending);
  ASSERT_EQ(pending->size(), 4u);
  EXPECT_EQ((*pending)[0], "2.5.0");
  EXPECT_EQ((*pending)[1], "2.4.0");
  EXPECT_EQ((*pending)[2], "innoSilent");
  // The mark is there because a running tunnel was stopped; a later test shows that it is missing
  // when the tunnel was down.
  EXPECT_TRUE(prefs()->getInt(AppUpdateFlow::kReconnectMarkKey)) << "the next start reconnects";
}

// The runner's outcome, as a code or a failed future, and the failure reason the flow must derive
// from it.
struct FailedLaunchCase {
  std::string name;
  int code;
  bool throws;
  std::string reason;
  friend void PrintTo(const FailedLaunchCase& c, std::ostream* os) { *os << c.name; }
};

class FailedLaunchTest : public AppUpdateInstallTest, public ::testing::WithParamInterface<FailedLaunchCase> {};

TEST_P(FailedLaunchTest, BringsTheStoppedTunnelBackInTheSameRunAndCanBeRetried) {
  const FailedLaunchCase& c = GetParam();
  ready();
  // The runner is not used before install, so setting its outcome after the download is early
  // enough.
  runner->code = c.code;
  runner->throws = c.throws;
  install();
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(flow->value().phase, UpdatePhase::failed);
  EXPECT_EQ(flow->value().failedStep, "install");
  EXPECT_EQ(flow->value().failure, (UpdateFailure{UpdateFailureKind::install, c.reason}));
  EXPECT_EQ(flow->reconnectRequests().value(), 1) << "the home screen reconnects now";
  // A record left behind would make the next start report this failure a second time and dismiss
  // the version.
  EXPECT_FALSE(prefs()->containsKey(AppUpdateFlow::kPendingInstallKey));
  EXPECT_FALSE(prefs()->containsKey(AppUpdateFlow::kReconnectMarkKey)) << "consumed: no second reconnect at the next start";
  EXPECT_EQ(events.back().first, "update_install_failed");

  // The retry installs the same file again, without a download.
  server->clearRequests();
  // Both fields keep their values until changed, so both are reset for the retry to succeed.
  runner->throws = false;
  runner->code = 0;
  EXPECT_TRUE(pump(flow->retry()));
  // One failed launch and one from the retry.
  EXPECT_EQ(runner->launches.size(), 2u);
  EXPECT_EQ(exits, 1);
  // The request log was emptied after the first download, so a request for the installer here
  // could only come from the retry.
  EXPECT_TRUE(requestsFor(installerPath("2.5.0")).empty());
}

// Three codes have a reason of their own: 1223, 2 and 225. Another code such as 1392 falls back to
// setup_start. In runner_refused the future fails, so its code 0 is never seen and the reason is
// unexpected.
INSTANTIATE_TEST_SUITE_P(Launches, FailedLaunchTest,
                         ::testing::Values(FailedLaunchCase{"uac_declined", 1223, false, "uac_declined"},
                                           FailedLaunchCase{"missing", 2, false, "setup_missing"},
                                           FailedLaunchCase{"blocked", 225, false, "security_blocked"},
                                           FailedLaunchCase{"other_code", 1392, false, "setup_start"},
                                           FailedLaunchCase{"runner_refused", 0, true, "unexpected"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(AppUpdateInstallTest, AnInstallerChangedAfterItsDownloadIsNeverLaunched) {
  const std::string path = ready();
  {
    // Opening for both reading and writing keeps the content; writing alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(500);
    // Replaces one byte at offset 500, so the file keeps its size and only the digest can show the
    // change.
    file.put('\x7f');
  }
  install();
  EXPECT_TRUE(runner->launches.empty());
  EXPECT_EQ(disconnects, 0) << "checked before the tunnel is touched";
  EXPECT_EQ(flow->value().failure, (UpdateFailure{UpdateFailureKind::integrity, "sha256"}));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(prefs()->containsKey(AppUpdateFlow::kPendingInstallKey));
  // With the file deleted and its path forgotten, the retry has nothing to launch and must
  // download.
  EXPECT_FALSE(flow->installerPath());

  // The retry downloads a genuine copy again.
  EXPECT_TRUE(pump(flow->retry()));
  // This retry stops at ready and launches nothing, unlike the retry after a failed launch, which
  // goes straight to the installer.
  EXPECT_EQ(flow->value().phase, UpdatePhase::ready);
  EXPECT_TRUE(flow->installerPath());
}

TEST_F(AppUpdateInstallTest, WithTheTunnelDownNothingIsStoppedOrAskedBack) {
  tunnelUp = false;
  ready();
  // A failed launch is the case that asks for a reconnect, so the zero below shows that the
  // request depends on the tunnel having been stopped.
  runner->code = 1223;
  install();
  EXPECT_EQ(disconnects, 0);
  EXPECT_EQ(flow->reconnectRequests().value(), 0);
  EXPECT_FALSE(prefs()->containsKey(AppUpdateFlow::kReconnectMarkKey));
}

TEST_F(AppUpdateInstallTest, CancellingAnAutomaticDownloadDismissesItsVersionAndTheNextOneResumes) {
  // The origin matters: it is because the offer came from an automatic check that cancelling
  // dismisses it.
  EXPECT_TRUE(pump(flow->check(UpdateCheckOrigin::automatic)));
  ASSERT_EQ(flow->value().phase, UpdatePhase::available);
  // 6 << 20 is 6291456 bytes, enough for the download to be still running when its first bytes are
  // reported.
  const std::string big = installerBytes(6 << 20);
  publishRelease("2.5.0", big);
  auto cancelOnFirstBytes = flow->state().addScopedListener([this] {
    // Waiting for received above 0 makes sure there is a partial file to resume from.
    if (flow->value().phase == UpdatePhase::downloading && flow->value().received > 0) flow->cancelDownload();
  });
  toolkit::async::Future<bool> handled = flow->download();
  EXPECT_TRUE(pump(handled));
  // Removed before the second download, which it would otherwise cancel too.
  cancelOnFirstBytes.reset();
  EXPECT_TRUE(handled.value());
  EXPECT_EQ(flow->value().phase, UpdatePhase::available);
  EXPECT_TRUE(flow->value().dismissed);
  EXPECT_EQ(prefs()->getString(AppUpdateFlow::kDismissedVersionKey), "2.5.0") << "an automatic offer is dismissed";
  EXPECT_EQ(events.back().first, "update_download_failed");
  EXPECT_EQ(events.back().second["reason"], "cancelled");
  std::int64_t kept = 0;
  // Ends with the size of the last entry, so it relies on the partial file being alone in the
  // folder.
  for (const auto& e : fs::directory_iterator(folder)) kept = static_cast<std::int64_t>(fs::file_size(e.path()));
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, static_cast<std::int64_t>(big.size())) << "the partial file stays for resuming";

  server->clearRequests();
  EXPECT_TRUE(pump(flow->download()));
  EXPECT_EQ(flow->value().phase, UpdatePhase::ready);
  const auto sent = requestsFor(installerPath("2.5.0"));
  ASSERT_EQ(sent.size(), 1u);
  // Offsets count from zero, so the size kept is also the first missing byte: with 65536 bytes
  // kept the header is "bytes=65536-", open to the end of the file.
  EXPECT_EQ(sent[0].header("Range"), "bytes=" + std::to_string(kept) + "-");
}

TEST_F(AppUpdateInstallTest, ASignedManifestThatIsNotNewerEndsTheDownloadAsUpToDate) {
  // The scripted check still offers 2.5.0, but the signed manifest now names 2.4.0, the app's own
  // version. The manifest decides, so the download ends without a file.
  publishRelease("2.4.0", installerBytes(1000));
  EXPECT_TRUE(pump(flow->check(UpdateCheckOrigin::manual)));
  toolkit::async::Future<bool> handled = flow->download();
  EXPECT_TRUE(pump(handled));
  EXPECT_EQ(flow->value().phase, UpdatePhase::upToDate);
  EXPECT_FALSE(flow->installerPath());
}

}  // namespace
}  // namespace korvel::app
