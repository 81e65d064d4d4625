// The home screen's split-exit notices as the services load drives them: the card of a
// split whose exit the account no longer has (until dismissed), the dismissals of exits that
// came back forgotten, and the down-exit card built from the listed statuses.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/home/free/tests/home_free_world.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_missing_exit_card.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using toolkit::http::FakeReply;

// Serves the split from the split member and the active list from served, both read at request
// time, so a test sets them up before open(). Other URLs get a successful empty list.
class HomeSplitExitCardsTest : public HomeFreeWorld {
 protected:
  HomeSplitExitCardsTest() {
    // The watch outlives a single test, so its missing exits and entry are cleared on both sides
    // of one.
    SplitMissingExitsWatch::instance().reset();
    backend->setHandler([this](const toolkit::http::FakeRequest& request) {
      // Matches the split of whichever service is asked for, and counts the read.
      if (request.url.ends_with("/split-tunneling")) {
        ++splitReads;
        return FakeReply::json(200, {{"status", "success"}, {"data", json::Json::parse(split)}});
      }
      json::Json data = json::Json::array();
      if (request.url.find("/services/active") != std::string::npos) {
        for (const ActiveServicePtr& listed : served) data.push_back(listed->toJson());
      }
      return FakeReply::json(200, {{"status", "success"}, {"data", data}});
    });
  }
  ~HomeSplitExitCardsTest() override { SplitMissingExitsWatch::instance().reset(); }

  bool shows(const char* key) { return find::byKey(ui::ValueKey<std::string>::make(key)).count() > 0; }

  // Service 5 is the entry; its single rule sends the video preset to exit 9, and other traffic
  // goes direct.
  std::string split = R"({"entry_service_id":"5","others":"direct","rules":[{"preset_id":"video","destination":"9"}]})";
  int splitReads = 0;
};

TEST_F(HomeSplitExitCardsTest, ASplitWhoseExitIsGoneShowsTheMissingCardUntilDismissed) {
  // Only 5 is listed while its split still points at 9, so 9 is the one missing exit.
  served = {service(R"({"id":"5","vpn_tier":"personal","split_tunneling":true})")};
  open();
  EXPECT_GE(splitReads, 1) << "the services load ran the watch";
  EXPECT_EQ(SplitMissingExitsWatch::instance().missing(), (std::vector<std::string>{"9"}));
  ASSERT_TRUE(shows(SplitMissingExitCard::kKey));
  // The close button is a shared part, so the search is limited to the one inside this card.
  tester.tap(find::descendant(find::byKey(ui::ValueKey<std::string>::make(SplitMissingExitCard::kKey)),
                              find::byKey(detail::CloseButton::dismissKey())));
  settle();
  EXPECT_FALSE(shows(SplitMissingExitCard::kKey));
  // Dismissing hides the card only: the watch still knows the split's entry.
  EXPECT_EQ(SplitMissingExitsWatch::instance().entry(), "5");
}

TEST_F(HomeSplitExitCardsTest, TheServicesLoadForgetsDismissalsOfExitsThatCameBack) {
  // Both dismissals are in place before the load. Service 6 is listed as down and keeps its
  // dismissal; 7 is listed without a split_exit state, so its dismissal is forgotten.
  SplitExitDismissals::instance().dismiss({"6", "7"}).ignore();
  served = {service(R"({"id":"5","vpn_tier":"personal"})"),
            service(R"({"id":"6","vpn_tier":"personal","split_exit":{"state":"down","entry":"5"}})"),
            service(R"({"id":"7","vpn_tier":"personal"})")};
  open();
  EXPECT_TRUE(SplitExitDismissals::instance().isDismissed("6"));
  EXPECT_FALSE(SplitExitDismissals::instance().isDismissed("7")) << "7 is back";
  EXPECT_FALSE(shows(SplitExitDownCard::kKey)) << "the only down exit was dismissed";
  EXPECT_FALSE(shows(SplitMissingExitCard::kKey)) << "no split service";
}

TEST_F(HomeSplitExitCardsTest, ADownExitShowsTheCardWithItsViaPlace) {
  served = {service(R"({"id":"5","vpn_tier":"personal","location":"Amsterdam"})"),
            service(R"({"id":"6","vpn_tier":"personal","location":"Paris","split_exit":{"state":"down","entry":"5"}})")};
  open();
  ASSERT_TRUE(shows(SplitExitDownCard::kKey));
  const auto& card = tester.widget<SplitExitDownCard>(find::byType<SplitExitDownCard>());
  ASSERT_EQ(card.props.exits.size(), 1u);
  EXPECT_EQ(card.props.exits[0]->id(), "6");
  // The card gets the whole list besides the one down exit: exit 6 names its entry only as "5",
  // and the place, Amsterdam, is on that other service.
  EXPECT_EQ(card.props.services.size(), 2u);
}

}  // namespace
}  // namespace korvel::app::testing
