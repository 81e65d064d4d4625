#include "platform/plugins/url_launcher/linux_url_launcher.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

class RecordingSpawner final : public ProcessSpawner {
 public:
  bool spawn(const std::vector<std::string>& argv) override {
    spawned.push_back(argv);
    return result;
  }
  std::vector<std::vector<std::string>> spawned;
  bool result = true;
};

struct UrlCase {
  std::string url;
  bool opened;
};

class UrlLauncherTest : public ::testing::TestWithParam<UrlCase> {
 protected:
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  std::shared_ptr<RecordingSpawner> spawner = std::make_shared<RecordingSpawner>();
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
    ASSERT_EQ(spawner->spawned.size(), 1u);
    EXPECT_EQ(spawner->spawned[0], (std::vector<std::string>{"xdg-open", c.url}));
  } else {
    EXPECT_TRUE(spawner->spawned.empty());
  }
}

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

TEST(UrlLauncherSpawnTest, ASpawnThatFailsAnswersFalse) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  auto spawner = std::make_shared<RecordingSpawner>();
  spawner->result = false;
  LinuxUrlLauncher launcher(ui, spawner, {.opener = "/opt/opener"});
  auto launched = launcher.launch("https://example.com");
  ui.runUntilIdle();
  EXPECT_FALSE(launched.value());
  EXPECT_EQ(spawner->spawned.at(0).at(0), "/opt/opener");
}

TEST(ForkExecSpawnerTest, ReportsWhetherTheProgramStarted) {
  auto spawner = makeForkExecSpawner();
  EXPECT_TRUE(spawner->spawn({"true"}));
  EXPECT_FALSE(spawner->spawn({"/nonexistent/korvel-opener", "https://example.com"}));
  EXPECT_FALSE(spawner->spawn({}));
}

}  // namespace
}  // namespace korvel::plugins
