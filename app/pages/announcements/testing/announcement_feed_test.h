#pragma once

// A fixture for the notices over the announcements feed: the program's screen (fonts,
// shipped texts, virtual time) with a home screen to open notices on, preferences in
// memory, and account 1001 signed in, its feed answered by a fake backend: the list in
// `feed` (after `delay` of virtual time), a success for every mark of an announcement.
// A test adds routes of its own by overriding `answer`.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/announcements/testing/announcement_test_basics.h"
#include "app/pages/announcements/testing/announcement_test_feed.h"
#include "app/pages/announcements/testing/signed_in_api.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::announcement_testing {

class AnnouncementFeedTest : public ::testing::Test {
 protected:
  explicit AnnouncementFeedTest(screen_testing::ScreenLook look = {"en", 1}) : screen(look) {}

  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    Preferences::setStorage(nullptr);
    ChangeIpAction::reset();
    fake->setHandler([this](const http::FakeRequest& request) { return answer(request); });
    api.emplace(screen.tester().executor(), fake);
    showHome();
  }
  void TearDown() override {
    ChangeIpAction::reset();
    api.reset();
    Preferences::setStorage(nullptr);
  }

  // The feed's routes; anything else is not found.
  virtual http::FakeReply answer(const http::FakeRequest& request) {
    const std::string path = pathOf(request.url);
    if (path.ends_with("/health")) return apiHealthy();
    if (request.method == "GET" && path.ends_with("/announcements")) {
      return apiSuccess({{"announcements", feed}, {"unread", static_cast<int>(feed.size())}}).after(delay);
    }
    if (request.method == "POST" && path.find("/announcements/") != std::string::npos) return apiSuccess({{"unread", 0}});
    return http::FakeReply::text(404, "none");
  }

  // An empty screen whose context becomes `home` when it builds.
  ui::WidgetPtr homeScreen() {
    return ui::Builder::create({.builder = [this](ui::BuildContext& c) -> ui::WidgetPtr {
      home = &c;
      return ui::SizedBox::create({});
    }});
  }
  void showHome() {
    home = nullptr;
    screen.show(homeScreen());
    screen.tester().pump();
  }

  // The feed becomes `list` and the store refreshes it; the requests so far are forgotten.
  void load(json::Json list) {
    feed = std::move(list);
    Announcements::refresh(true).ignore();
    screen.tester().pump(1s);
    fake->clearRequests();
  }

  // The paths of the marks the app sent since the last load.
  std::vector<std::string> posts() const { return postedPaths(*fake); }

  screen_testing::AppScreen screen;
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
  std::optional<SignedInApi> api;
  json::Json feed = json::Json::array();
  time::Duration delay{};
  ui::BuildContext* home = nullptr;
};

}  // namespace korvel::app::announcement_testing
