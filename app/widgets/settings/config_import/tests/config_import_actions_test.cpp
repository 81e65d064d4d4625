// The configuration import actions: which texts offer the open button, copying (and a
// clipboard that refuses), and opening a proxy link through the app's link launcher with the
// desktop's opener, which hands it to the client registered for its scheme; and how the block
// looks in English and Arabic.

#include "app/widgets/settings/config_import/config_import_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/notice_impression.h"
#include "platform/plugins/url_launcher/linux_url_launcher.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

const std::string kWireGuard = "[Interface]\nPrivateKey = a\nAddress = 10.0.0.2/32\n[Peer]\nEndpoint = 192.0.2.1:51820";
const std::string kVless = "vless://5b78fa2d@h.test:443?type=tcp#Home";

std::shared_ptr<const toolkit::l10n::Localizations> texts() {
  const auto t = toolkit::l10n::Translations::parse(R"({
    "config_import_hint": "Hint", "config_copy": "Copy", "config_copied": "Copied",
    "config_open_client": "Open", "config_copy_failed": "Copy failed", "config_open_failed": "Open failed"})");
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), t,
                                                               toolkit::l10n::Locale("en"), t);
}

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

class RefusingClipboard final : public ui::Clipboard {
 public:
  void setText(std::string) override {}
  bool trySetText(std::string) override { return false; }
  std::optional<std::string> text() const override { return std::nullopt; }
};

class RecordingSpawner final : public plugins::ProcessSpawner {
 public:
  bool spawn(const std::vector<std::string>& argv) override {
    spawned.push_back(argv);
    return starts;
  }
  std::vector<std::vector<std::string>> spawned;
  bool starts = true;
};

class ConfigImportActionsTest : public ::testing::Test {
 protected:
  ConfigImportActionsTest() {
    KorvelOutboundLinks::setContext({.launcher = &launcher});
    previousReporter = NoticeReports::setReporter([this](const NoticeReport& r) { reports.push_back(r); });
  }
  ~ConfigImportActionsTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    NoticeReports::setReporter(previousReporter);
    KorvelOutboundLinks::setContext({});
  }

  void show(const std::string& text) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = texts(),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Column::create({.children = {ConfigImportActions::create({.text = text})}})})}));
    tester.pump();
  }
  bool opens() { return find::byKey(key("config-open-client")).exists(); }
  void tapKey(const char* k) {
    tester.tap(find::byKey(key(k)));
    tester.idle();
    tester.pump(100ms);
  }

  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  std::shared_ptr<RecordingSpawner> spawner = std::make_shared<RecordingSpawner>();
  plugins::LinuxUrlLauncher launcher{tester.executor(), spawner};
  std::vector<NoticeReport> reports;
  NoticeReports::Reporter previousReporter;
};

TEST_F(ConfigImportActionsTest, OnlyAProxyLinkOffersTheOpenButton) {
  struct Case {
    const char* name;
    std::string text;
    bool opens;
  };
  const Case cases[] = {
      {"a WireGuard configuration", kWireGuard, false},
      {"an OpenVPN configuration", "client\ndev tun\nremote 192.0.2.1 1194\n", false},
      {"a VLESS link", kVless, true},
      {"a VLESS link in capitals", "VLESS://5b78fa2d@h.test:443#Home", true},
      {"a VLESS link with a trailing newline", kVless + "\n", false},
      {"a Shadowsocks link", "ss://YWVzOnBhc3M@198.51.100.4:8388#Office", true},
      {"a link longer than 65536 characters", "ss://" + std::string(65536, 'a'), false},
      {"a web link", "https://korvelvpn.example/setup", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.text);
    EXPECT_TRUE(find::text("Hint").exists());
    EXPECT_TRUE(find::byKey(key("copy-vpn-config")).exists());
    EXPECT_EQ(opens(), c.opens);
  }
}

TEST_F(ConfigImportActionsTest, ACopyReadsCopiedUntilTheTextChanges) {
  auto clipboard = std::make_shared<ui::InMemoryClipboard>();
  tester.binding().setService<ui::Clipboard>(clipboard);
  show(kWireGuard);
  EXPECT_TRUE(find::text("Copy").exists());
  tapKey("copy-vpn-config");
  EXPECT_EQ(clipboard->text(), kWireGuard);
  EXPECT_TRUE(find::text("Copied").exists());
  show(kWireGuard);
  EXPECT_TRUE(find::text("Copied").exists()) << "the same text stays copied";
  show(kVless);
  EXPECT_TRUE(find::text("Copy").exists());
  EXPECT_FALSE(find::text("Copied").exists());
  EXPECT_TRUE(reports.empty());
}

TEST_F(ConfigImportActionsTest, ARefusedCopyShowsAFloatingMessageAndStaysUncopied) {
  tester.binding().setService<ui::Clipboard>(std::make_shared<RefusingClipboard>());
  show(kWireGuard);
  tapKey("copy-vpn-config");
  tester.pump(500ms);
  EXPECT_TRUE(find::text("Copy failed").exists());
  EXPECT_TRUE(find::text("Copy").exists());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].reason, "operation_failed");
  EXPECT_EQ(reports[0].severity, "error");
  EXPECT_EQ(reports[0].presentation, "snackbar");
}

TEST_F(ConfigImportActionsTest, AProxyLinkGoesToTheDesktopsOpenerAsOneArgument) {
  show(kVless);
  tapKey("config-open-client");
  ASSERT_EQ(spawner->spawned.size(), 1u);
  EXPECT_EQ(spawner->spawned[0], (std::vector<std::string>{"xdg-open", kVless}));
  tester.pump(500ms);
  EXPECT_FALSE(find::text("Open failed").exists()) << "an open that worked shows nothing";
  EXPECT_TRUE(reports.empty());
}

TEST_F(ConfigImportActionsTest, AnOpenThatFailsShowsAFloatingMessage) {
  spawner->starts = false;
  show(kVless);
  tapKey("config-open-client");
  tester.pump(500ms);
  EXPECT_EQ(spawner->spawned.size(), 1u);
  EXPECT_TRUE(find::text("Open failed").exists());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].reason, "operation_failed");
  EXPECT_EQ(reports[0].presentation, "snackbar");
}

// A WireGuard text (copied) and a proxy link, in the shipped texts of both directions.
TEST(ConfigImportActionsScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look, ui::Size{400, 360});
    screen.show(ui::Padding::create(
        {.padding = ui::EdgeInsets::all(16),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {ConfigImportActions::create({.key = key("wg"), .text = kWireGuard}),
                           ui::SizedBox::create({.height = 24}),
                           ConfigImportActions::create({.key = key("link"), .text = kVless})}})}));
    screen.tester().pump();
    screen.tester().tap(find::descendant(find::byKey(key("wg")), find::byKey(key("copy-vpn-config"))));
    screen.tester().pump(100ms);
    screen.waitForImages();
    EXPECT_TRUE(find::text(screen.texts()->tr("config_copied")).exists());
    EXPECT_TRUE(find::text(screen.texts()->tr("config_open_client")).exists());
    screen.screenshot("config_import_actions");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
