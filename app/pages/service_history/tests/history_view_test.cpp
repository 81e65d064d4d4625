// How the service history names and lays out what it shows: the groups and their order,
// the status chips, the end reasons, the event titles and colours, and a card's date cells
// (two a row below 420 pixels of inner width, three from there), its controls by state and
// the address chip of a free service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/service_history/view/history_card.h"
#include "app/pages/service_history/view/history_status.h"
#include "app/services/renewal/service_dates.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/service_status_colors.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using json::Json;

// Parses against a fixed present, noon on 2026-06-01, so what an item derives from the time does
// not change with the day the tests run.
ServiceHistoryItem item(Json value) {
  return ServiceHistoryItem::fromJson(value, *parseServiceDate("2026-06-01 12:00:00"));
}
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Six items with six statuses must land in five groups: past_due (3) joins active (1), the
// unrecognized "strange" (4) gets the unknown group, and the cancelled item (2) comes last
// although it is second in the input.
TEST(ServiceHistoryViewTest, GroupsInTheirOrderEachItemOnce) {
  const std::vector<ServiceHistoryItem> items = {
      item({{"id", "1"}, {"status", "active"}}),    item({{"id", "2"}, {"status", "canceled"}}),
      item({{"id", "3"}, {"status", "past_due"}}),  item({{"id", "4"}, {"status", "strange"}}),
      item({{"id", "5"}, {"status", "pending"}}),   item({{"id", "6"}, {"status", "suspended"}}),
  };
  const std::vector<HistoryGroupItems> groups = historyGroups(items);
  std::vector<std::string> seen;
  for (const HistoryGroupItems& g : groups) {
    std::string ids;
    // The ids are joined without a separator, so "13" means items 1 and 3 in input order; this
    // stays readable only while the ids here have one digit. The groups hold pointers to items,
    // which is why the list above is a named variable.
    for (const ServiceHistoryItem* i : g.items) ids += i->id();
    seen.push_back(std::string(g.group.titleKey) + ":" + ids);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"service_history_group_suspended:6", "service_history_group_active:13",
                                            "service_history_group_pending:5", "service_history_group_unknown:4",
                                            "service_history_group_deleted:2"}));
  // The indexes follow the order checked just above: 0 is the suspended group and 3 the unknown
  // one.
  EXPECT_EQ(groups[0].group.color, ServiceStatusColors::suspended);
  EXPECT_EQ(groups[3].group.color, ServiceStatusColors::unknown);
  // The list is a temporary that lives until this statement ends; only the number of groups is
  // read, not the pointers in them.
  EXPECT_EQ(historyGroups({item({{"id", "1"}, {"status", "active"}})}).size(), 1u) << "no header without items";
}

// A past_due service has a chip text of its own but the pending colour, even though the grouping
// puts it with the active services. "gone" stands for a status the app does not recognize and must
// give the unknown chip rather than none.
TEST(ServiceHistoryViewTest, StatusChips) {
  struct Case {
    const char* status;
    std::string key;
    ui::Color color;
  };
  const std::vector<Case> cases = {
      {"suspended", "service_status_suspended", ServiceStatusColors::suspended},
      {"canceled", "service_status_canceled", ServiceStatusColors::cancelled},
      {"pending", "service_status_pending", ServiceStatusColors::pending},
      {"past_due", "service_status_past_due", ServiceStatusColors::pending},
      {"active", "service_status_active", ServiceStatusColors::active},
      {"gone", "service_status_unknown", ServiceStatusColors::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The item has nothing but a status, so the chip must not depend on an id or a date.
    const HistoryChip chip = serviceStatusChip(item({{"status", c.status}}));
    EXPECT_EQ(chip.textKey, c.key);
    EXPECT_EQ(chip.color, c.color);
  }
}

TEST(ServiceHistoryViewTest, EndReasonsAndEvents) {
  const auto texts = screen_testing::shippedTexts("en");
  // Expected texts are looked up in the shipped English texts instead of being written out, so
  // rewording one does not break the test.
  EXPECT_EQ(serviceEndReasonText("refunded", *texts), texts->tr("service_end_reason.refunded"));
  // A reason that has no text to show, an empty one and an absent one all give nullopt, so the
  // caller never gets a raw key or an empty string to draw.
  EXPECT_EQ(serviceEndReasonText("expired", *texts), std::nullopt);
  EXPECT_EQ(serviceEndReasonText("", *texts), std::nullopt);
  EXPECT_EQ(serviceEndReasonText(std::nullopt, *texts), std::nullopt);

  struct Case {
    const char* kind;
    std::string key;
    ui::Color color;
  };
  // Four kinds that keep a service running share the active colour. ip_changed takes the pending
  // colour, and so does the made-up "teleported", which checks the fallback for kinds the app does
  // not know; a new kind with its own title needs its own row here.
  const std::vector<Case> cases = {
      {"suspended", "service_event.suspended", ServiceStatusColors::suspended},
      {"canceled", "service_event.canceled", ServiceStatusColors::cancelled},
      {"paid", "service_event.paid", ServiceStatusColors::active},
      {"renewed", "service_event.renewed", ServiceStatusColors::active},
      {"extended", "service_event.extended", ServiceStatusColors::active},
      {"unsuspended", "service_event.unsuspended", ServiceStatusColors::active},
      {"ip_changed", "service_event.ip_changed", ServiceStatusColors::pending},
      {"teleported", "service_event.unknown", ServiceStatusColors::pending},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(serviceEventTitleKey(c.kind), c.key);
    EXPECT_EQ(serviceEventColor(c.kind), c.color);
    // A text equal to its key is taken as missing from the shipped texts; without this check a
    // misspelt key could match in both places and go unnoticed.
    EXPECT_NE(texts->tr(c.key), c.key) << "a shipped text";
  }
}

// One card at an inner width (the card's content lies inside its 1-pixel border and 16 of
// padding on each side).
struct CardScreen {
  // The 34 is both sides of border and padding, 2 * (1 + 16), so an inner width of 400 makes a
  // card 434 wide. The window is another 40 wider, 474 here, which leaves the card room for its
  // full width.
  CardScreen(HistoryCardProps props, double innerWidth) : screen({"en", 1}, {innerWidth + 34 + 40, 900}) {
    screen.show(ui::Align::create({.alignment = ui::AlignmentDirectional::topStart,
                                   .child = ui::SizedBox::create({.width = innerWidth + 34,
                                                                  .child = HistoryCard::create(std::move(props))})}));
    // The tests measure positions straight after construction, so the layout has to be settled by
    // then.
    screen.tester().pumpAndSettle();
  }
  // Finds a label by its translated text without arguments, so it suits the fixed date labels and
  // not texts with a placeholder.
  ui::Rect rect(const std::string& text) { return screen.tester().getRect(find::text(screen.texts()->tr(text))); }
  screen_testing::AppScreen screen;
};

TEST(ServiceHistoryViewTest, DateCellsStandTwoOrThreeToARow) {
  // Exactly the dates for four cells: three would fill a single row in the wide layout and leave
  // nothing to tell the column counts apart by.
  const ServiceHistoryItem suspended = item({{"id", "7"},
                                             {"status", "suspended"},
                                             {"date_added", "2026-01-01"},
                                             {"paid_until", "2026-02-01"},
                                             {"date_suspended", "2026-02-02"},
                                             {"restore_until", "2026-02-20"}});
  // 419 and 420 lie on either side of the limit and pin it to the pixel, with 420 itself already
  // counting as wide; 400 and 600 check the layouts away from it.
  for (double width : {400.0, 419.0, 420.0, 600.0}) {
    SCOPED_TRACE(width);
    CardScreen card({.item = suspended}, width);
    // Added, paid until, suspended, deletion: the fourth cell opens the second row under the
    // first (three a row) or stands under the second (two a row).
    const bool three = width >= HistoryCard::kThreeColumnWidth;
    // True in both layouts: the first two cells share the top row and the fourth is below it.
    EXPECT_EQ(card.rect("service_date_added").top, card.rect("service_date_paid_until").top);
    EXPECT_LT(card.rect("service_date_added").top, card.rect("service_date_will_delete").top);
    // The fourth cell has index 3, so it falls in column 3 % 3 = 0 with three a row and in column
    // 3 % 2 = 1 with two. Comparing each match with the flag also fails a cell that lines up with
    // the wrong column.
    EXPECT_EQ(card.rect("service_date_will_delete").left == card.rect("service_date_added").left, three);
    EXPECT_EQ(card.rect("service_date_will_delete").left == card.rect("service_date_paid_until").left, !three);
  }
}

TEST(ServiceHistoryViewTest, ControlsFollowTheItemsState) {
  // A suspended item that may not be deleted: renew, a disabled delete and the note.
  {
    // The empty onRenew is there only so that the card has a renew action; nothing presses the
    // button.
    CardScreen card({.item = item({{"id", "7"}, {"status", "suspended"}, {"can_delete", false}}), .onRenew = [] {}}, 500);
    EXPECT_TRUE(find::byKey(key("service-history-renew-7")).exists());
    // A forbidden delete stays on the card as a disabled button, so the test reads enabled()
    // instead of checking that the button is missing.
    EXPECT_FALSE(card.screen.tester().widget<ui::OutlinedButton>(find::byKey(key("service-history-delete-7"))).enabled());
    EXPECT_TRUE(find::byKey(key("service-history-delete-note-7")).exists());
  }
  // A pending item: a delete button only when the backend said whether it may.
  {
    // can_delete has three cases to keep apart: here it is false, which shows a disabled button,
    // while the next block leaves it out and expects no button at all.
    CardScreen said({.item = item({{"id", "8"}, {"status", "pending"}, {"can_delete", false}})}, 500);
    EXPECT_FALSE(said.screen.tester().widget<ui::OutlinedButton>(find::byKey(key("service-history-delete-8"))).enabled());
  }
  {
    CardScreen silent({.item = item({{"id", "8"}, {"status", "pending"}})}, 500);
    EXPECT_FALSE(find::byKey(key("service-history-delete-8")).exists());
  }
  // A free service shows no address; forever beats its date.
  {
    // The item does carry an address, so a missing chip comes from the free tier and not from
    // missing data. Its paid_until is a month after the fixed present, a date that could be shown
    // if forever did not win.
    CardScreen card({.item = item({{"id", "9"},
                                   {"status", "active"},
                                   {"vpn_tier", "free"},
                                   {"ipv4", "198.51.100.9"},
                                   {"forever", true},
                                   {"paid_until", "2026-07-01"}})},
                    500);
    EXPECT_FALSE(find::byKey(key("service-history-ip-9")).exists());
    EXPECT_TRUE(find::text("Free").exists()) << "the tier badge";
    EXPECT_TRUE(find::text(card.screen.texts()->tr("service_forever")).exists());
  }
  // Three events collapsed: the count; no pay button without its action.
  {
    // The pending order is filled in, so the missing pay button can only come from the props,
    // which pass no pay action. The card is not told to expand, so it starts collapsed.
    CardScreen card({.item = item({{"id", "10"},
                                   {"status", "pending"},
                                   {"pending_order", {{"service_id", "10"}, {"invoice_id", "i"}}},
                                   {"events", Json::array({Json{{"at", "2026-01-01"}, {"kind", "created"}},
                                                           Json{{"at", "2026-01-02"}, {"kind", "paid"}},
                                                           Json{{"at", "2026-01-03"}, {"kind", "moved"}}})}}),
                     .onToggle = [] {}},
                    500);
    // The count covers all three events whatever their kind and goes into the text as a string
    // argument.
    EXPECT_TRUE(find::text(card.screen.texts()->tr("service_events_show", {{"count", "3"}})).exists());
    EXPECT_FALSE(find::byKey(key("service-history-pay-10")).exists()) << "busy: no pay button";
  }
}

}  // namespace
}  // namespace korvel::app
