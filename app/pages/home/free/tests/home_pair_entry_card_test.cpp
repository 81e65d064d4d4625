// The home screen's paired entry card as the services load drives it: the watch reads the
// options of the exit that an automatic pair entry names, the card shows the exit's notice,
// its button opens the choice page (the exit's options are read again when it closes), and
// its close button closes that notice.

#include <gtest/gtest.h>

#include <string>

#include "app/features/pair_entry/pair_entry_home_card.h"
#include "app/pages/home/free/tests/home_free_world.h"
#include "app/pages/pair_entry/pair_entry_choice_page.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using toolkit::http::FakeReply;

// Answers requests by URL: the options of service 501 come from entry, the active list from
// served, and other URLs get a successful empty list. The handler holds this and parses entry at
// request time, so a test can replace entry up to the moment open() starts the load.
class HomePairEntryCardTest : public HomeFreeWorld {
 protected:
  HomePairEntryCardTest() {
    // The watch is one instance for the whole process, so notices are dropped before and after
    // each test and cannot leak into the next.
    PairEntryWatch::instance().reset();
    backend->setHandler([this](const toolkit::http::FakeRequest& request) {
      // Only the exit's id is matched. A read for the entry, 601, would get the empty list and
      // leave optionReads at 0.
      if (request.url.find("/services/501/entry-options") != std::string::npos) {
        ++optionReads;
        return FakeReply::json(200, {{"status", "success"}, {"data", json::Json::parse(entry)}});
      }
      json::Json data = json::Json::array();
      if (request.url.find("/services/active") != std::string::npos) {
        for (const ActiveServicePtr& listed : served) data.push_back(listed->toJson());
      }
      return FakeReply::json(200, {{"status", "success"}, {"data", data}});
    });
    // 601 is the automatic pair entry and names 501 as its exit, by number, while the services'
    // own ids are strings.
    served = {service(R"({"id":"501","vpn_tier":"personal","location":"Oslo, NO"})"),
              service(R"({"id":"601","vpn_tier":"personal","is_ru_auto_pair_entry":true,"paired_exit_service_id":501})")};
  }
  ~HomePairEntryCardTest() override { PairEntryWatch::instance().reset(); }

  bool shows(const char* key) { return find::byKey(ui::ValueKey<std::string>::make(key)).count() > 0; }

  std::string entry = R"({"exit_service_id":501,"enabled":true,"current_entry":{"kind":"free","state":"free_entry"},
                          "options":[{"kind":"free","available":true,"speed_limit_mbps":25}]})";
  int optionReads = 0;
};

TEST_F(HomePairEntryCardTest, TheExitsNoticeShowsOpensTheChoiceAndCloses) {
  open();
  EXPECT_EQ(optionReads, 1) << "the services load ran the watch";
  ASSERT_TRUE(shows(PairEntryHomeCard::kKey));
  EXPECT_EQ(tester.widget<PairEntryHomeCard>(find::byType<PairEntryHomeCard>()).props.notice, PairEntryNotice::freeEntry);

  tester.tap(find::byKey(ui::ValueKey<std::string>::make(PairEntryHomeCard::kButtonKey)));
  settle();
  ASSERT_EQ(find::byType<PairEntryChoicePage>().count(), 1u);
  MyNavigator::pop(tester.element(find::byType<PairEntryChoicePage>()));
  settle();
  EXPECT_EQ(find::byType<PairEntryChoicePage>().count(), 0u);
  EXPECT_EQ(optionReads, 2) << "read again, forced, once the choice page closed";

  tester.tap(find::byKey(ui::ValueKey<std::string>::make(PairEntryHomeCard::kCloseKey)));
  settle();
  EXPECT_FALSE(shows(PairEntryHomeCard::kKey)) << "the closed notice is gone";
  // Asked by the exit's id, not the entry's: the notice is gone from the watch itself, not just
  // from the screen.
  EXPECT_FALSE(PairEntryWatch::instance().noticeFor("501"));
}

TEST_F(HomePairEntryCardTest, AnEntryWithoutANoticeShowsNoCard) {
  entry = R"({"exit_service_id":501,"enabled":true,"current_entry":{"kind":"personal","state":"active"}})";
  open();
  // The options were read once, so the missing card follows from their content and not from a
  // skipped read.
  EXPECT_EQ(optionReads, 1);
  EXPECT_FALSE(shows(PairEntryHomeCard::kKey));
}

}  // namespace
}  // namespace korvel::app::testing
