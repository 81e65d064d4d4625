// Opening a company reply against the test backend's company routes, in process on virtual
// time: the whole reply in a dialog, and once it closes (by its button or a tap outside) the
// reply marked read on the backend and shown read after the reload; a failed mark is ignored.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/business/business_reply_notices.h"
#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/features/business/tests/company_screen_world.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "testing/backend/service_api/business_notice_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using korvel::testing::backend::BusinessNoticeRoutes;
using namespace std::chrono_literals;

// Each parameter row gives a starting read flag and a way to close the dialog, so one test body
// covers the button, the outside tap and a reply that was read before. The fixture seeds the
// backend's list, loads it into the BusinessState singleton and builds the widget; the test then
// opens, closes and settles. The outcome is checked in three places: the requests the fake adapter
// recorded, the unread count in the state and the icon colour on screen.
struct CloseCase {
  const char* name;
  // Seeds the record's read flag before the first load; true shows that closing sends the mark
  // even when nothing changes.
  bool alreadyRead;
  // Closes the open reply.
  void (*close)(ui::WidgetTester&);
};

class BusinessReplyReadTest : public ::testing::TestWithParam<CloseCase>, protected testing::CompanyScreenWorld {
 protected:
  // The base's constructor has already reset MyAPI and set the fake endpoint context, so the
  // tokens adopted here are not wiped again.
  BusinessReplyReadTest() {
    signIn("1001");
  }

  // The replies as the backend keeps them, loaded into the business state, on screen.
  void showReplies(bool read) {
    // Id 31 returns in the row key business-reply-31 and in the PATCH path that marks() looks for;
    // change them together.
    BusinessNoticeRoutes::setList(
        backend.state(), "notifications",
        Json::array({Json{{"id", 31}, {"data", {{"read", read}, {"body", "Approved: the VPN is yours."}}}}}));
    // The future is dropped, so settle() has to run the clock until the replies are loaded, before
    // the widget is built.
    BusinessState::instance().refresh().ignore();
    settle();
    tester.pumpWidget(widget_testing::app(ui::Column::create({.children = {BusinessReplyNotices::create({})}}),
                                          widget_testing::texts({})));
    tester.pump();
  }
  // Reads the colour from the widget's props, not from painted pixels. The cast is valid because
  // the finder admits Icon widgets only.
  ui::Color iconColour() {
    const auto icons =
        tester.elements(find::descendant(find::byKey(key("business-reply-31")), find::byType<ui::Icon>()));
    return static_cast<const ui::Icon&>(*icons.at(0)->widget()).props.color.value();
  }
  std::vector<Json> marks() {
    std::vector<Json> out;
    for (const http::FakeRequest& r : fake->requests()) {
      // A body that cannot be read still adds a default Json, so a malformed mark shows up as a
      // mismatch instead of going uncounted.
      if (r.method == "PATCH" && r.url.ends_with("/business/v1/me/notifications/31"))
        out.push_back(json::readBounded(r.body, 4096).value_or(Json()));
    }
    return out;
  }

};

TEST_P(BusinessReplyReadTest, ClosingTheOpenedReplyMarksItRead) {
  showReplies(GetParam().alreadyRead);
  ASSERT_TRUE(find::text("Company administrator reply").exists());
  tester.tap(find::byKey(key("business-reply-31")));
  tester.pumpAndSettle();
  ASSERT_TRUE(find::byKey(key(BusinessReplyNotices::kDialogKey)).exists());
  EXPECT_TRUE(
      find::descendant(find::byKey(key(BusinessReplyNotices::kDialogKey)), find::text("Administrator reply")).exists());
  EXPECT_TRUE(
      find::descendant(find::byKey(key(BusinessReplyNotices::kDialogKey)), find::text("Approved: the VPN is yours."))
          .exists());
  // Checked before the close, because a mark sent on opening would otherwise pass for the one
  // expected at the end.
  EXPECT_TRUE(marks().empty()) << "nothing is marked while the reply is open";

  GetParam().close(tester);
  settle();
  EXPECT_FALSE(find::byKey(key(BusinessReplyNotices::kDialogKey)).exists());
  // Comparing the whole vector checks count and body at once: a second PATCH fails here, and so
  // does a different payload.
  EXPECT_EQ(marks(), (std::vector<Json>{Json{{"read", true}}})) << "marked once, read or not";
  EXPECT_EQ(BusinessState::instance().unreadReplies(), 0);
  EXPECT_EQ(iconColour(), KorvelPalette::muted) << "shown read after the reload";
}

// The lambdas capture nothing, since they must convert to the plain function pointer in CloseCase;
// they therefore build their keys without the fixture's key().
INSTANTIATE_TEST_SUITE_P(
    Closes, BusinessReplyReadTest,
    ::testing::Values(CloseCase{"close_button", false,
                                [](ui::WidgetTester& t) {
                                  t.tap(find::byKey(ui::ValueKey<std::string>::make(BusinessReplyNotices::kCloseKey)));
                                }},
                      CloseCase{"tap_outside", false,
                                [](ui::WidgetTester& t) {
                                  t.tapAt({5, 5});
                                }},
                      CloseCase{"already_read", true,
                                [](ui::WidgetTester& t) {
                                  t.tap(find::byKey(ui::ValueKey<std::string>::make(BusinessReplyNotices::kCloseKey)));
                                }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

using BusinessReplyMarkFailureTest = BusinessReplyReadTest;

TEST_F(BusinessReplyMarkFailureTest, AFailedMarkIsIgnoredAndTheReplyStaysUnread) {
  // The key joins method and path and names the mark alone, so the list still loads normally in
  // showReplies().
  failing["PATCH /business/v1/me/notifications/31"] = 1;
  showReplies(false);
  tester.tap(find::byKey(key("business-reply-31")));
  tester.pumpAndSettle();
  tester.tap(find::byKey(key(BusinessReplyNotices::kCloseKey)));
  settle();
  // Without this count the two checks below would also pass if closing sent nothing at all.
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_EQ(BusinessState::instance().unreadReplies(), 1);
  EXPECT_NE(iconColour(), KorvelPalette::muted);
}

}  // namespace
}  // namespace korvel::app
