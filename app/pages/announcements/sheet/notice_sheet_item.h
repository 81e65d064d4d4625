#pragma once

// NoticeSheetItem: what the notice sheet shows of a notice: an announcement as the backend
// sent it, a copy of one with a bell item's texts, or a transient notice (id 0, no slug, no
// button) made for a plain text. The sheet draws its kind's icon, its time, title and body,
// and, when it has its own button (a label and a link, both not blank), that button.
//
//   NoticeSheetItem item = NoticeSheetItem::of(announcement);
//   NoticeSheetItem text{.kind = "reminder", .title = title, .body = body, .time = at};

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/announcement.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct NoticeSheetItem {
  std::int64_t id = 0;
  std::string slug;
  std::string kind = "news";
  std::string importance = "normal";
  bool popup = false;
  std::string title;
  std::string body;
  time::MicroTime time{};
  std::string buttonLabel;
  std::string buttonLink;
  std::optional<time::MicroTime> readAt;
  bool dismissed = false;

  static NoticeSheetItem of(const Announcement& announcement);
  // Both the button's label and link are not blank.
  bool hasAction() const;
};

}  // namespace korvel::app
