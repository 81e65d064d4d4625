#pragma once

// The pieces the notifications page's cards are made of: a card, a card's title, a switch
// row, a row of segments (the frequency), a status line and the free plan's banner.
//
//   card({cardTitle(tr("notifications_categories_title")),
//         switchRow({.key = "notifications-cat-checkout", .title = ..., .value = on, .onChanged = set})})
//
// A control without its callback is drawn dimmed and does nothing.

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::notifications_page {

toolkit::ui::WidgetPtr card(toolkit::ui::WidgetList children);
toolkit::ui::WidgetPtr cardTitle(std::string text);

struct SwitchRowOptions {
  std::string key;
  std::string title;
  std::string description;
  bool value = false;
  // Null: disabled.
  std::function<void(bool)> onChanged;
};
toolkit::ui::WidgetPtr switchRow(SwitchRowOptions options);

struct SegmentOption {
  std::string key;
  std::string label;
};
// One segment highlighted; each tappable while onSelected is set (tapping the highlighted
// one does nothing).
toolkit::ui::WidgetPtr segmentRow(std::vector<SegmentOption> segments, int selected,
                                  std::function<void(int)> onSelected);

// A line of text in the page's secondary colour.
toolkit::ui::WidgetPtr note(std::string text);

struct FreeBannerOptions {
  bool conditionMet = false;
  std::string badge;
  std::string headline;
  std::string explanation;
  // Shown only while the condition is not met.
  std::string button;
  std::function<void()> onEnableAll;
};
toolkit::ui::WidgetPtr freeConditionBanner(FreeBannerOptions options);

// A filled call to action of the page (the permission buttons, the test, the banner's).
toolkit::ui::WidgetPtr actionButton(std::string key, std::string label, std::function<void()> onPressed);

}  // namespace korvel::app::notifications_page
