// The inbox's models read from the backend's JSON: server notifications and announcements
// with their required fields, and the read-all receipt with every check it must pass.

#include <gtest/gtest.h>

#include "app/models/announcement.h"
#include "app/models/inbox_read_all_receipt.h"
#include "app/models/server_notification.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// A receipt that passes as it stands, so that a case can spoil one key and the result depends on
// that key alone. Its notification_unread is already the largest count accepted; the case with
// 2147483648 goes one past it.
json::Json receipt() {
  return {{"version", 1},
          {"read_at", "2026-12-29T10:00:00Z"},
          {"announcement_through_id", "73"},
          {"notification_through_id", "0"},
          {"announcement_unread", 0},
          {"notification_unread", 2147483647}};
}

TEST(InboxReadAllReceipt, PassesOnlyWhenEveryCheckHolds) {
  struct Case {
    const char* name;
    const char* key;
    json::Json value;
    bool passes;
  };
  // The types are strict: version must be the integer 1, neither 1.0 nor "1", and the through ids
  // must be text without sign or leading zeros that fits int64. A read_at needs a zero offset,
  // written as Z or +00:00. The long one has 20 characters up to the dot, 44 zeros and the Z, 65
  // in all, and fails though it is shaped like a time. The 20-digit id is past int64 as well.
  const Case cases[] = {
      {"as sent", "version", 1, true},
      {"version 1.0", "version", 1.0, false},
      {"version text", "version", "1", false},
      {"read_at +00:00", "read_at", "2026-12-29T10:00:00+00:00", true},
      {"read_at +03:00", "read_at", "2026-12-29T10:00:00+03:00", false},
      {"read_at without zone", "read_at", "2026-12-29T10:00:00", false},
      {"read_at of 65 characters", "read_at", "2026-12-29T10:00:00." + std::string(44, '0') + "Z", false},
      {"read_at not a date", "read_at", "yesterdayZ", false},
      {"through id 007", "announcement_through_id", "007", false},
      {"through id -1", "announcement_through_id", "-1", false},
      {"through id a number", "announcement_through_id", 73, false},
      {"through id past int64", "announcement_through_id", "9223372036854775808", false},
      {"through id int64 max", "notification_through_id", "9223372036854775807", true},
      {"through id of 20 digits", "notification_through_id", "10000000000000000000", false},
      {"unread 2147483648", "notification_unread", 2147483648LL, false},
      {"unread -1", "notification_unread", -1, false},
      {"unread 1.0", "announcement_unread", 1.0, false},
  };
  for (const Case& c : cases) {
    // A new receipt for each case keeps one case's change from leaking into the next. The "as
    // sent" row writes version 1 over itself and so tests the receipt unchanged.
    json::Json value = receipt();
    value[c.key] = c.value;
    EXPECT_EQ(InboxReadAllReceipt::fromJson(value).has_value(), c.passes) << c.name;
  }
  // An absent key is tested apart from the table, which can only replace values.
  json::Json missing = receipt();
  missing.erase("notification_unread");
  EXPECT_FALSE(InboxReadAllReceipt::fromJson(missing).has_value());
  EXPECT_FALSE(InboxReadAllReceipt::fromJson(json::Json::array()).has_value());
  EXPECT_EQ(InboxReadAllReceipt::fromJson(receipt())->announcementThroughId(), "73");
}

TEST(InboxItems, ReadOnlyWithTheirRequiredFields) {
  const json::Json created = "2026-12-01T10:00:00Z";
  struct Case {
    const char* name;
    json::Json value;
    bool notification;
    bool announcement;
  };
  // The two models part in two places. A notification takes the title 42 as text but needs a
  // created_at that can be read; an announcement refuses a title that is not text but does without
  // created_at. Both need a numeric id and a title that is not blank.
  const Case cases[] = {
      {"complete", {{"id", 1}, {"title", "Hi"}, {"created_at", created}}, true, true},
      {"text id", {{"id", "1"}, {"title", "Hi"}, {"created_at", created}}, false, false},
      {"blank title", {{"id", 1}, {"title", "  "}, {"created_at", created}}, false, false},
      {"number title", {{"id", 1}, {"title", 42}, {"created_at", created}}, true, false},
      {"no created_at", {{"id", 1}, {"title", "Hi"}}, false, true},
      {"unreadable created_at", {{"id", 1}, {"title", "Hi"}, {"created_at", "soon"}}, false, true},
      {"no object", json::Json::array({1}), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerNotification::fromJson(c.value).has_value(), c.notification) << c.name;
    EXPECT_EQ(Announcement::fromJson(c.value).has_value(), c.announcement) << c.name;
  }
  const json::Json read{{"id", 5}, {"title", "T"}, {"created_at", created}, {"read_at", "2026-12-02T10:00:00Z"}};
  EXPECT_FALSE(ServerNotification::fromJson(read)->unread());
  EXPECT_FALSE(Announcement::fromJson(read)->unread());
  // A read_at that cannot be read counts as not read at all; the item itself is still accepted.
  json::Json unreadable = read;
  unreadable["read_at"] = "";
  EXPECT_TRUE(ServerNotification::fromJson(unreadable)->unread());
  EXPECT_TRUE(Announcement::fromJson(unreadable)->unread());
}

TEST(InboxItems, KeepTheirFieldsThroughTheirWrittenForm) {
  // The time has an offset of two hours, so 10:00+02:00 must come back as 08:00 in UTC, with
  // milliseconds.
  const json::Json sent{{"id", 9},          {"service_id", 1001}, {"key", 42},
                        {"title", " Renewed "}, {"payload", "change_ip:1001"}, {"category", "service"},
                        {"created_at", "2026-12-01T10:00:00+02:00"}};
  const ServerNotification n = ServerNotification::fromJson(sent).value();
  EXPECT_EQ(n.serviceId(), std::optional<std::string>("1001"));
  EXPECT_EQ(n.key(), "42") << "scalars read as their text";
  EXPECT_EQ(n.title(), "Renewed");
  const json::Json written = n.toJson();
  EXPECT_EQ(written["created_at"], "2026-12-01T08:00:00.000Z");
  EXPECT_FALSE(written.contains("read_at")) << "only a read notification carries its read time";
  // The argument of copyWith is the read time. Using the creation time gives a known value to look
  // for after the copy has been written and read again.
  const ServerNotification read = ServerNotification::fromJson(n.copyWith(n.createdAt()).toJson()).value();
  EXPECT_EQ(read.readAt(), n.createdAt());
  EXPECT_EQ(read.payload(), "change_ip:1001");

  // The item has no time at all, so the time passed to fromJson below becomes its publication
  // time. Its empty kind and missing importance fall back to "news" and "normal".
  const json::Json item{{"id", 7},         {"title", "Offer"}, {"kind", ""},      {"popup", "true"},
                        {"cta_label", "Go"}, {"cta_url", " "},  {"dismissed", true}};
  const time::MicroTime now = *time::parseIso8601("2026-12-29T00:00:00Z");
  const Announcement a = Announcement::fromJson(item, now).value();
  EXPECT_EQ(a.kind(), "news");
  EXPECT_EQ(a.importance(), "normal");
  EXPECT_FALSE(a.popup()) << "only the literal true";
  EXPECT_TRUE(a.dismissed());
  EXPECT_EQ(a.publishedAt(), now) << "no publication time: the time it was read";
  EXPECT_FALSE(a.hasAction()) << "a blank link";
  const Announcement marked = a.copyWith({.readAt = now});
  const Announcement back = Announcement::fromJson(marked.toJson()).value();
  // This fromJson is given no time, so the written form must carry the publication time itself for
  // the two texts to agree.
  EXPECT_EQ(back.toJson(), marked.toJson());
  EXPECT_FALSE(back.unread());
  // An unread announcement writes "read_at" as null, where a notification leaves the key out, and
  // reading takes null as unread.
  EXPECT_TRUE(Announcement::fromJson(a.toJson())->unread()) << "\"read_at\" null";
}

}  // namespace
}  // namespace korvel::app
