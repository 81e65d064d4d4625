#pragma once

// AnnouncementBell: the inbox's bell in the home screen's top bar. Signed out (no access
// token) it shows nothing and takes no space. Signed in it is a 48 by 48 button with a bell
// icon, the tooltip "announcements_title" and the TV focus ring; while the inbox has unread
// items (currentInboxUnread) a red badge at its upper right shows their count, "9+" from
// 10 on. A press opens the inbox screen (AnnouncementsPage) on top of the current screen.
// It redraws whenever the account revision or the inbox's unread state changes and keeps
// no state of its own.
//
//   AnnouncementBell::create({})

#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct AnnouncementBellProps {
  toolkit::ui::KeyRef key;
};

class AnnouncementBell final
    : public toolkit::ui::PropsWidget<AnnouncementBell, toolkit::ui::StatefulWidget, AnnouncementBellProps> {
 public:
  static constexpr double kSide = 48;
  // The keys of the button and of its badge.
  static constexpr const char* kButtonKey = "announcement-bell";
  static constexpr const char* kBadgeKey = "announcement-bell-badge";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The badge's text for an unread count: none at 0 (and below), the digit from 1 to 9,
  // "9+" from 10 on.
  static std::optional<std::string> badgeText(int unread);
};

}  // namespace korvel::app
