/*
 * Checks which links reach the opener and in what form. RecordingSpawner takes the place of real
 * processes, and answers arrive through a virtual executor, so a test runs it until idle before
 * reading a future. The last test starts real processes through the fork and exec spawner.
 */
#include "platform/plugins/url_launcher/linux_url_launcher.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

class RecordingSpawner final : public ProcessSpawner {
 public:
  // Records the attempt even when it is set to report failure.
  bool spawn(const std::vector<std::string>& argv) override {
    spawned.push_back(argv);
    return result;
  }
  std::vector<std::vector<std::string>> spawned;
  bool result = true;
};

struct UrlCase {
  std::string url;
  // The answer expected from both canLaunch and launch.
  bool opened;
};

class UrlLauncherTest : public ::testing::TestWithParam<UrlCase> {
 protected:
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  std::shared_ptr<RecordingSpawner> spawner = std::make_shared<RecordingSpawner>();
  // Declared last, since it is built from the executor and spawner above.
  LinuxUrlLauncher launcher{ui, spawner};
};

TEST_P(UrlLauncherTest, OpensOnlyWebAndMailLinksWithTheOpenerAndTheLinkAsOneArgument) {
  const UrlCase& c = GetParam();
  auto can = launcher.canLaunch(c.url);
  auto launched = launcher.launch(c.url);
  ui.runUntilIdle();
  EXPECT_EQ(can.value(), c.opened);
  EXPECT_EQ(launched.value(), c.opened);
  if (c.opened) {
    // Exactly one start, so canLaunch started nothing. The link must arrive unchanged as a single
    // argument, "$(reboot)" and "&" included.
    ASSERT_EQ(spawner->spawned.size(), 1u);
    EXPECT_EQ(spawner->spawned[0], (std::vector<std::string>{"xdg-open", c.url}));
  } else {
    EXPECT_TRUE(spawner->spawned.empty());
  }
}

// Covers the edges of the check: an uppercase scheme passes, while "https:" lacks an authority,
// "mailto:" lacks an address, and "--help" and "example.com" carry no scheme.
INSTANTIATE_TEST_SUITE_P(
    Urls, UrlLauncherTest,
    ::testing::Values(UrlCase{"https://korvelvpn.example/help?a=1&b=$(reboot)", true},
                      UrlCase{"http://127.0.0.1:8080/", true},
                      UrlCase{"HTTPS://Example.com", true},
                      UrlCase{"mailto:support@example.com?subject=Hi%20there", true},
                      UrlCase{"file:///etc/passwd", false},
                      UrlCase{"javascript:alert(1)", false},
                      UrlCase{"korvelvpn://connect", false},
                      UrlCase{"--help", false},
                      UrlCase{"https:///no-host", false},
                      UrlCase{"https:", false},
                      UrlCase{"mailto:", false},
                      UrlCase{"https://example.com/a b", false},
                      UrlCase{"https://example.com/\nsecond", false},
                      UrlCase{"example.com", false},
                      UrlCase{"", false}));

// An outside application may open what launch opens and the proxy links of outside clients;
// launch itself still opens no proxy link.
TEST(UrlLauncherExternalTest, OpensProxyLinksOfOutsideClientsWithTheOpener) {
  const UrlCase cases[] = {
      {"vless://id@host.example:443?type=tcp#Home", true},
      {"VLESS://id@host.example:443", true},
      {"ss://YWVzLTI1Ni1nY206cGFzcw@198.51.100.4:8388#Office", true},
      {"vmess://eyJhZGQiOiJob3N0In0=", true},
      {"trojan://secret@host.example:443", true},
      {"hy2://secret@host.example:443", true},
      {"hysteria2://secret@host.example:443/?sni=a", true},
      {"https://korvelvpn.example/help", true},
      {"vless:id@host.example", false},
      {"vless://id@host.example/a b", false},
      {"vless://id@host.example\n", false},
      {"wireguard://peer", false},
      {"file:///etc/passwd", false},
      {"--help", false},
  };
  // Each case gets its own spawner, so the expected count of starts is one or none, whatever ran
  // before.
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    time::VirtualClock clock;
    toolkit::async::VirtualExecutor ui{clock};
    auto spawner = std::make_shared<RecordingSpawner>();
    LinuxUrlLauncher launcher(ui, spawner);
    auto launched = launcher.launchExternal(c.url);
    ui.runUntilIdle();
    EXPECT_EQ(launched.value(), c.opened);
    if (c.opened) {
      ASSERT_EQ(spawner->spawned.size(), 1u);
      EXPECT_EQ(spawner->spawned[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      EXPECT_TRUE(spawner->spawned.empty());
    }
    // Picks out the proxy links: the https case is skipped because launch opens it too.
    if (c.opened && !isLaunchableUrl(c.url)) {
      auto plain = launcher.launch(c.url);
      ui.runUntilIdle();
      EXPECT_FALSE(plain.value()) << "launch opens no proxy link";
    }
  }
}

TEST(UrlLauncherSpawnTest, ASpawnThatFailsAnswersFalse) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  auto spawner = std::make_shared<RecordingSpawner>();
  spawner->result = false;
  LinuxUrlLauncher launcher(ui, spawner, {.opener = "/opt/opener"});
  auto launched = launcher.launch("https://example.com");
  ui.runUntilIdle();
  EXPECT_FALSE(launched.value());
  // The attempt was made, with the opener from the settings in place of the default.
  EXPECT_EQ(spawner->spawned.at(0).at(0), "/opt/opener");
}

// "true" is found on PATH. The path with slashes passes both forks and fails at exec, which comes
// back through the pipe. An empty vector is refused before any fork.
TEST(ForkExecSpawnerTest, ReportsWhetherTheProgramStarted) {
  auto spawner = makeForkExecSpawner();
  EXPECT_TRUE(spawner->spawn({"true"}));
  EXPECT_FALSE(spawner->spawn({"/nonexistent/korvel-opener", "https://example.com"}));
  EXPECT_FALSE(spawner->spawn({}));
}

}  // namespace
}  // namespace korvel::plugins
