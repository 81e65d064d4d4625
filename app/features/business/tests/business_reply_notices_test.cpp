// The company reply notices: one row per reply of the business state, read and unread told
// apart, nothing without replies, a list that stops growing, and which items the state keeps.

#include "app/features/business/business_reply_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using json::Json;

// Both parts are Json, so an id can be a number or a text, and data can also be of a type the
// state must reject.
Json reply(Json id, Json data) { return Json{{"id", std::move(id)}, {"data", std::move(data)}}; }

// The business state is one object for the whole process, so it is reset before and after each
// test; replies left by one test would otherwise show up in the next.
class BusinessReplyNoticesTest : public ::testing::Test {
 protected:
  BusinessReplyNoticesTest() {
    ui::text_testing::ensureGuiApplication();
    BusinessState::instance().reset();
  }
  ~BusinessReplyNoticesTest() override {
    // The notices leave the tree before the state is reset, so the reset does not act on a card
    // that is still mounted.
    tester.pumpWidget(ui::SizedBox::create({}));
    BusinessState::instance().reset();
  }
  void show() {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"business_reply_title", "Company administrator reply"}}),
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = {BusinessReplyNotices::create({.key = key("replies")})}})}));
    tester.pump();
  }
  static ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
  // Rows are found by the text form of the reply's id: the number 17 has the key
  // "business-reply-17".
  bool rowShows(const std::string& id) {
    return !tester.elements(find::byKey(key(std::string(BusinessReplyNotices::kRowKeyPrefix) + id))).empty();
  }
  // The search is limited to the row's descendants, so the same text in another row cannot satisfy
  // it.
  bool rowSays(const std::string& id, const std::string& text) {
    return !tester.elements(find::descendant(find::byKey(key(std::string(BusinessReplyNotices::kRowKeyPrefix) + id)), find::text(text)))
                .empty();
  }
  // Takes the first icon of the row. A missing icon or colour throws in at or value, so the test
  // fails instead of comparing a default.
  ui::Color iconColour(const std::string& id) {
    const auto icons =
        tester.elements(find::descendant(find::byKey(key(std::string(BusinessReplyNotices::kRowKeyPrefix) + id)), find::byType<ui::Icon>()));
    return static_cast<const ui::Icon&>(*icons.at(0)->widget()).props.color.value();
  }

  ui::WidgetTester tester;
  // Declared after the tester because it uses the tester's executor; it is also destroyed first.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(BusinessReplyNoticesTest, OneRowPerReplyInOrderWithItsBodyAndReadState) {
  show();
  EXPECT_EQ(tester.getSize(find::byKey(key("replies"))).height, 0) << "no replies: nothing takes room";
  EXPECT_FALSE(find::text("Company administrator reply").exists());

  // The four replies cover "read" as false, true, absent and of the wrong type, and the body as
  // text, absent and a number.
  BusinessState::instance().setCompanyNotifications({reply(17, {{"read", false}, {"body", "Your request was approved."}}),
                                                     reply("r-2", {{"read", true}, {"body", "Denied."}}),
                                                     reply(19, Json::object()),
                                                     reply(20, {{"read", "yes"}, {"body", 42}})});
  // The new replies reach the widgets only with the next frame.
  tester.pump();
  EXPECT_TRUE(rowSays("17", "Your request was approved."));
  EXPECT_TRUE(rowSays("17", "Company administrator reply"));
  EXPECT_TRUE(rowSays("r-2", "Denied."));
  EXPECT_TRUE(rowSays("19", "")) << "a reply without a body has an empty subtitle";
  EXPECT_TRUE(rowSays("20", "42")) << "a body that is no text shows in its text form";
  EXPECT_LT(tester.getRect(find::byKey(key("business-reply-17"))).top, tester.getRect(find::byKey(key("business-reply-r-2"))).top);

  // Only "read": true counts as read.
  EXPECT_NE(iconColour("17"), KorvelPalette::muted);
  EXPECT_EQ(iconColour("r-2"), KorvelPalette::muted);
  EXPECT_NE(iconColour("19"), KorvelPalette::muted);
  EXPECT_NE(iconColour("20"), KorvelPalette::muted);
  // Replies 17, 19 and 20 count as unread, only r-2 as read, in agreement with the icon colours.
  EXPECT_EQ(BusinessState::instance().unreadReplies(), 3);

  // Setting a list replaces the earlier one, so an empty list must remove every row and bring the
  // height back to 0.
  BusinessState::instance().setCompanyNotifications({});
  tester.pump();
  EXPECT_FALSE(rowShows("17"));
  EXPECT_EQ(tester.getSize(find::byKey(key("replies"))).height, 0);
}

TEST_F(BusinessReplyNoticesTest, ManyRepliesStopAtTheHeightLimitAndScroll) {
  std::vector<Json> many;
  for (int i = 1; i <= 8; ++i) many.push_back(reply(i, {{"body", "Reply " + std::to_string(i)}}));
  // Set before the first frame, unlike in the test above, so the list is built with its replies
  // from the start.
  BusinessState::instance().setCompanyNotifications(many);
  show();
  EXPECT_EQ(tester.getSize(find::byKey(key(BusinessReplyNotices::kListKey))).height, BusinessReplyNotices::kMaxHeight);
  const double firstTop = tester.getRect(find::byKey(key("business-reply-1"))).top;
  // Dragging up by 120 must move the first row up, which shows that the limited list scrolls and
  // does not merely cut off the rest.
  tester.drag(find::byKey(key(BusinessReplyNotices::kListKey)), {0, -120});
  tester.pumpAndSettle();
  EXPECT_LT(tester.getRect(find::byKey(key("business-reply-1"))).top, firstTop);
}

// One item given to the state and whether it must be kept; the name becomes part of the test's
// name.
struct KeptCase {
  const char* name;
  Json item;
  bool kept;
};

class BusinessStateRepliesTest : public ::testing::TestWithParam<KeptCase> {
 protected:
  BusinessStateRepliesTest() { BusinessState::instance().reset(); }
  ~BusinessStateRepliesTest() override { BusinessState::instance().reset(); }
};

// Each case starts from an empty state and sets a single item, so the size is 1 when it was kept
// and 0 when it was dropped.
TEST_P(BusinessStateRepliesTest, KeepsOnlyRepliesWhoseDataIsAnObject) {
  BusinessState::instance().setCompanyNotifications({GetParam().item});
  EXPECT_EQ(BusinessState::instance().companyNotifications().size(), GetParam().kept ? 1u : 0u);
}

// A null "data" and an absent one are separate cases, and both must be dropped. The names use
// underscores because GoogleTest accepts only letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(Items, BusinessStateRepliesTest,
                         ::testing::Values(KeptCase{"object_data", reply(1, Json::object()), true},
                                           KeptCase{"text_data", reply(1, "read"), false},
                                           KeptCase{"null_data", reply(1, nullptr), false},
                                           KeptCase{"no_data", Json{{"id", 1}}, false},
                                           KeptCase{"not_an_object", Json::array({1, 2}), false}),
                         [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::app
