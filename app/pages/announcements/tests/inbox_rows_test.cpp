// The inbox's rows without a screen: which items each view lists and in what order, what
// each filter matches and counts, the icons of the items, the preview of a body and the time
// text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/announcements/filters/inbox_filter.h"
#include "app/pages/announcements/icons/inbox_entry_icon.h"
#include "app/pages/announcements/icons/inbox_glyphs.h"
#include "app/pages/announcements/rows/inbox_entry.h"
#include "app/pages/announcements/sheet/notice_kind_icon.h"
#include "app/pages/announcements/testing/announcement_test_basics.h"
#include "app/pages/announcements/testing/announcement_test_feed.h"
#include "lib/json/json.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace announcement_testing;

// Builds the item through its JSON form, so the parsing of a feed item is part of what these tests
// use. The title comes from the id, "a1" for id 1. An item counts as read because readAt is
// present; the tests do not depend on the time in it, which may lie before publishedAt.
Announcement announcement(int id, const char* publishedAt, const char* kind = "news", bool read = false) {
  return announcementOf(announcementJson({.id = id,
                                          .title = "a" + std::to_string(id),
                                          .publishedAt = publishedAt,
                                          .kind = kind,
                                          .readAt = read ? std::optional<std::string>("2026-01-01T00:00:00Z")
                                                         : std::nullopt}));
}

ServerNotification notification(int id, const char* createdAt, const char* category = "", bool read = false) {
  // The JSON has to stay one that fromJson accepts, since its result is dereferenced at once.
  json::Json value = {{"id", id}, {"title", "n" + std::to_string(id)}, {"created_at", createdAt}, {"category", category}};
  // The key is added only for a read item; without it the notification counts as unread.
  if (read) value["read_at"] = "2026-01-01T00:00:00Z";
  return *ServerNotification::fromJson(value);
}

LoggedReminder reminder(std::int64_t id, const char* firesAt, ReminderCategory category = ReminderCategory::renewal,
                        bool hidden = false, bool read = false) {
  // The body and payload stay at their defaults, because these tests look only at order, category,
  // and the hidden and read states.
  LoggedReminder r{.id = id, .category = category, .title = "r" + std::to_string(id), .firesAt = wallAt(firesAt), .hidden = hidden};
  if (read) r.readAt = wallAt("2026-01-01T00:00:00Z");
  return r;
}

// Reduces rows to their identities so that a failed comparison prints readable names. The prefix
// tells the source: "announcement:1", "local:41001" for a reminder, "push:501" for a server
// notification.
std::vector<std::string> identities(const std::vector<InboxEntry>& rows) {
  std::vector<std::string> out;
  for (const InboxEntry& r : rows) out.push_back(r.identity());
  return out;
}

TEST(InboxRows, BothViewsListTheirItemsNewestFirstAndLeaveOutRemindersStillToCome) {
  // The three sources are interleaved by date, so that listing one source after another would
  // fail. With now at 1 July, reminder 41002 of 1 September is still to come, and 41003 is past
  // but hidden. What remains runs June, May, April, March, January.
  const InboxSources normal{
      .announcements = {announcement(1, "2026-03-01T00:00:00Z"), announcement(2, "2026-05-01T00:00:00Z", "news", true)},
      .reminders = {reminder(41001, "2026-04-01T00:00:00Z"), reminder(41002, "2026-09-01T00:00:00Z"),
                    reminder(41003, "2026-02-01T00:00:00Z", ReminderCategory::checkout, /*hidden=*/true)},
      .notifications = {notification(501, "2026-06-01T00:00:00Z"), notification(502, "2026-01-01T00:00:00Z")},
      .now = wallAt("2026-07-01T00:00:00Z")};
  EXPECT_EQ(identities(inboxEntries(normal)),
            (std::vector<std::string>{"push:501", "announcement:2", "local:41001", "announcement:1", "push:502"}))
      << "the read announcement is listed; the future and the hidden reminder are not";

  // Starts as a copy of the normal sources, so the visible announcements and notifications are
  // still present and the hidden view has to leave them out.
  InboxSources hidden = normal;
  hidden.hiddenView = true;
  // Given in the wrong order on purpose of the check: 15 February comes before 15 June here, and
  // the result must have 800 first, then 900, then reminder 41003 of 1 February.
  hidden.hiddenRows = {InboxEntry::notification(notification(900, "2026-02-15T00:00:00Z")),
                       InboxEntry::announcement(announcement(800, "2026-06-15T00:00:00Z"))};
  EXPECT_EQ(identities(inboxEntries(hidden)), (std::vector<std::string>{"announcement:800", "push:900", "local:41003"}))
      << "the backend's hidden rows and the hidden delivered reminders only";
}

TEST(InboxRows, EachFilterMatchesAndCountsItsRows) {
  // Thirteen rows, each dated one day after the one before, so the expected lists run exactly
  // backwards through this input. Two of them are read: announcement 2 and reminder 41004.
  const std::vector<InboxEntry> rows = inboxEntries(
      {.announcements = {announcement(1, "2026-03-01T00:00:00Z"), announcement(2, "2026-03-02T00:00:00Z", "promo", true)},
       .reminders = {reminder(41001, "2026-03-03T00:00:00Z", ReminderCategory::onboarding),
                     reminder(41002, "2026-03-04T00:00:00Z", ReminderCategory::checkout),
                     reminder(41003, "2026-03-05T00:00:00Z", ReminderCategory::renewal),
                     reminder(41004, "2026-03-06T00:00:00Z", ReminderCategory::reengagement, false, /*read=*/true)},
       .notifications = {notification(501, "2026-03-07T00:00:00Z", "announcement"),
                         notification(502, "2026-03-08T00:00:00Z", "renewal"),
                         notification(503, "2026-03-09T00:00:00Z", "checkout"),
                         notification(504, "2026-03-10T00:00:00Z", "onboarding"),
                         notification(505, "2026-03-11T00:00:00Z", "reengagement"),
                         notification(506, "2026-03-12T00:00:00Z", "billing"),
                         notification(507, "2026-03-13T00:00:00Z", "")},
       .now = wallAt("2026-07-01T00:00:00Z")});
  // One filter with the rows it should list and its number of unread rows, which is lower than the
  // length of the list wherever a read row matches.
  struct Case {
    InboxFilter filter;
    std::vector<std::string> listed;
    int unread;
  };
  // All has 13 rows less 2 read, so 11 unread. The four narrower filters add up to 2 + 2 + 2 + 3 =
  // 9; the other two are push:506 with category "billing" and push:507 with none, which appear
  // under all and nowhere else. Tips takes both onboarding and reengagement, four rows with one of
  // them read.
  const Case cases[] = {
      {InboxFilter::all,
       {"push:507", "push:506", "push:505", "push:504", "push:503", "push:502", "push:501", "local:41004", "local:41003",
        "local:41002", "local:41001", "announcement:2", "announcement:1"},
       11},
      {InboxFilter::news, {"push:501", "announcement:2", "announcement:1"}, 2},
      {InboxFilter::services, {"push:502", "local:41003"}, 2},
      {InboxFilter::payment, {"push:503", "local:41002"}, 2},
      {InboxFilter::tips, {"push:505", "push:504", "local:41004", "local:41001"}, 3},
  };
  for (const Case& c : cases) {
    // Names the filter in a failure message, as the checks below are the same lines for each case.
    SCOPED_TRACE(std::string(inboxFilterName(c.filter)));
    EXPECT_EQ(identities(filteredEntries(rows, c.filter)), c.listed);
    // Takes the unfiltered rows and applies the filter itself, so it must agree with the list
    // checked above without being handed it.
    EXPECT_EQ(unreadCountFor(rows, c.filter), c.unread);
  }
}

TEST(InboxRows, FilterLabelsAndIcons) {
  // This test loads no texts, and the label is expected to come back as the text key itself.
  const std::vector<std::pair<InboxFilter, std::string>> labels = {{InboxFilter::all, "inbox_filter_all"},
                                                                   {InboxFilter::news, "inbox_filter_news"},
                                                                   {InboxFilter::services, "inbox_filter_services"},
                                                                   {InboxFilter::payment, "inbox_filter_payment"},
                                                                   {InboxFilter::tips, "inbox_filter_tips"}};
  for (const auto& [filter, label] : labels) EXPECT_EQ(InboxFilterCopy::label(filter), label);
  EXPECT_EQ(inboxFilterIcon(InboxFilter::all), inbox_glyphs::allInbox);
  EXPECT_EQ(inboxFilterIcon(InboxFilter::news), inbox_glyphs::campaign);
  EXPECT_EQ(inboxFilterIcon(InboxFilter::services), inbox_glyphs::vpnLock);
  EXPECT_EQ(inboxFilterIcon(InboxFilter::payment), inbox_glyphs::creditCard);
  EXPECT_EQ(inboxFilterIcon(InboxFilter::tips), inbox_glyphs::lightbulb);
}

TEST(InboxRows, TheIconOfEachKindOfItem) {
  using toolkit::ui::IconData;
  // The cases are compared by icon alone; the ids all being 1 does not matter, since each entry is
  // built and checked separately.
  struct Case {
    InboxEntry entry;
    IconData icon;
  };
  // A reminder and a notification of the same category must get the same icon, for example
  // creditCard for checkout from either source. An announcement goes by its kind, with campaign
  // for an unknown one such as "whatever". A notification with an empty category gets
  // notificationsNone.
  const Case cases[] = {
      {InboxEntry::announcement(announcement(1, "2026-01-01T00:00:00Z", "release")), noticeKindIcon("release")},
      {InboxEntry::announcement(announcement(1, "2026-01-01T00:00:00Z", "whatever")), inbox_glyphs::campaign},
      {InboxEntry::reminder(reminder(1, "2026-01-01T00:00:00Z", ReminderCategory::onboarding)), inbox_glyphs::flag},
      {InboxEntry::reminder(reminder(1, "2026-01-01T00:00:00Z", ReminderCategory::checkout)), inbox_glyphs::creditCard},
      {InboxEntry::reminder(reminder(1, "2026-01-01T00:00:00Z", ReminderCategory::renewal)), inbox_glyphs::vpnLock},
      {InboxEntry::reminder(reminder(1, "2026-01-01T00:00:00Z", ReminderCategory::reengagement)), inbox_glyphs::lightbulb},
      {InboxEntry::notification(notification(1, "2026-01-01T00:00:00Z", "checkout")), inbox_glyphs::creditCard},
      {InboxEntry::notification(notification(1, "2026-01-01T00:00:00Z", "renewal")), inbox_glyphs::vpnLock},
      {InboxEntry::notification(notification(1, "2026-01-01T00:00:00Z", "onboarding")), inbox_glyphs::flag},
      {InboxEntry::notification(notification(1, "2026-01-01T00:00:00Z", "reengagement")), inbox_glyphs::lightbulb},
      {InboxEntry::notification(notification(1, "2026-01-01T00:00:00Z", "announcement")), inbox_glyphs::campaign},
      {InboxEntry::notification(notification(1, "2026-01-01T00:00:00Z", "")), inbox_glyphs::notificationsNone},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry.icon(), c.icon) << c.entry.identity();
  // With no value to choose by, the function itself must give the same fallback icon.
  EXPECT_EQ(inboxEntryIcon(std::nullopt, std::nullopt, std::nullopt), inbox_glyphs::notificationsNone);
}

TEST(InboxRows, APreviewDropsMarkupAndLineBreaks) {
  // The asterisks, underscores, backticks and hash disappear, a line break becomes one space, with
  // "\r\n" counting as one break, and the spaces at both ends are trimmed, including those left
  // around the hash.
  EXPECT_EQ(inboxPreview("  **New** _locations_:\nOslo `and`\r\nLisbon # "), "New locations: Oslo and Lisbon");
  // A body of line breaks alone gives an empty preview, not a space.
  EXPECT_EQ(inboxPreview("\n\n"), "");
}

TEST(InboxRows, TheTimeTextIsTheShortDateAndTheTwentyFourHourTime) {
  // In local time: the test compares in UTC and puts the zone back afterwards.
  const char* before = std::getenv("TZ");
  // Copied into a string because setenv may invalidate the pointer that getenv returned. The
  // optional keeps an unset variable apart from one set to an empty text.
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the changed TZ.
  tzset();
  const time::MicroTime at = *time::parseIso8601("2026-03-05T17:04:00Z");
  // These checks are EXPECT and not ASSERT, since a failed ASSERT would return from the test and
  // skip putting the zone back.
  EXPECT_EQ(inboxWhen(at, "en"), "Mar 5, 17:04");
  EXPECT_EQ(inboxWhen(at, "de"), "5. März, 17:04");
  // Only the time is checked for Russian; the wording of its date is left open.
  EXPECT_NE(inboxWhen(at, "ru").find("17:04"), std::string::npos);
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Needed a second time, or later tests in this process could go on with UTC.
  tzset();
}

}  // namespace
}  // namespace korvel::app
