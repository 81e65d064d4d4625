/*
 * Checks how links are found among launch arguments, forwarded to a running instance and queued
 * for a listener. The queue tests run on a virtual executor, so a posted delivery happens only
 * inside runUntilIdle, and the tests can change the listener between the post and its run.
 */
#include "platform/plugins/app_links/linux_app_links.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

struct LinkCase {
  std::vector<std::string> arguments;
  std::optional<std::string> link;
};

class FindLaunchLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(FindLaunchLinkTest, FindsTheFirstLinkAmongTheArguments) {
  EXPECT_EQ(findLaunchLink(GetParam().arguments), GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, FindLaunchLinkTest,
    ::testing::Values(LinkCase{{}, std::nullopt},
                      LinkCase{{"--korvel-login", "--television"}, std::nullopt},
                      LinkCase{{"--korvel-login", "korvelvpn://connect?service=7", "https://x"},
                               "korvelvpn://connect?service=7"},
                      LinkCase{{"C:\\Users\\me\\file.txt"}, std::nullopt},
                      LinkCase{{"korvelvpn:"}, std::nullopt},
                      LinkCase{{"1abc://x"}, std::nullopt},
                      LinkCase{{"app.korvel-vpn+x:open"}, "app.korvel-vpn+x:open"}));

class RecordingTarget final : public HandoverTarget {
 public:
  bool deliverLink(const std::string& link) override {
    links.push_back(link);
    return accept;
  }
  std::vector<std::string> links;
  bool accept = true;
};

TEST(ForwardLinkToTest, ForwardsTheStartsLinkOnlyWhenThereIsOne) {
  RecordingTarget target;
  EXPECT_TRUE(forwardLinkTo(target, {"--korvel-login"}));
  EXPECT_TRUE(target.links.empty());
  EXPECT_TRUE(forwardLinkTo(target, {"korvelvpn://a"}));
  // A refused link has still been offered, so the target records it although the result turns
  // false.
  target.accept = false;
  EXPECT_FALSE(forwardLinkTo(target, {"korvelvpn://b"}));
  EXPECT_EQ(target.links, (std::vector<std::string>{"korvelvpn://a", "korvelvpn://b"}));
}

class LinuxAppLinksTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
};

TEST_F(LinuxAppLinksTest, KeepsHandedOverLinksUntilAListenerTakesThemInOrder) {
  LinuxAppLinks links(ui, {"korvelvpn://first"});
  auto initial = links.initialLink();
  links.receiveLink("korvelvpn://second");
  links.receiveLink("korvelvpn://third");
  // No listener is set yet, so this run completes the initial answer and leaves both received
  // links queued.
  ui.runUntilIdle();
  EXPECT_EQ(initial.value(), std::optional<std::string>("korvelvpn://first"));

  std::vector<std::string> heard;
  links.setLinkListener([&](const std::string& link) { heard.push_back(link); });
  EXPECT_TRUE(heard.empty()) << "never inside the call";
  ui.runUntilIdle();
  links.receiveLink("korvelvpn://fourth");
  ui.runUntilIdle();
  // The launch link is missing here because it is answered through initialLink and never enters
  // the queue.
  EXPECT_EQ(heard, (std::vector<std::string>{"korvelvpn://second", "korvelvpn://third", "korvelvpn://fourth"}));
}

TEST_F(LinuxAppLinksTest, ALinkForAClearedListenerWaitsForTheNextOne) {
  LinuxAppLinks links(ui, {});
  std::vector<std::string> first, second;
  links.setLinkListener([&](const std::string& link) { first.push_back(link); });
  links.receiveLink("korvelvpn://x");
  // The delivery is already posted for the first listener. When it runs it finds none, keeps the
  // link and lowers the scheduled flag, which lets the next setLinkListener post again.
  links.setLinkListener(nullptr);
  ui.runUntilIdle();
  links.setLinkListener([&](const std::string& link) { second.push_back(link); });
  ui.runUntilIdle();
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<std::string>{"korvelvpn://x"});
}

}  // namespace
}  // namespace korvel::plugins
