#pragma once

// BlockedSitesPage: the sites the Draxo tunnel blocked (route name "Blocked Sites Page",
// screen "blocked_sites"). It fetches the history at once and every 3 s while shown, lists
// the events newest first as the core gives them (host, age, rule, whether a block page was
// shown, how often), offers to clear the history, carries the switch for blocked-site
// notifications and a button to the split rules. A change of account empties the list at
// once.
//
//   // From the location split editor: the edit-rules button goes back to it.
//   navigator.push(MyNavigator::rightRoute(BlockedSitesPage::kRouteName,
//       BlockedSitesPage::create({.onEditRules = [&] { navigator.pop(); }})));
//   // From anywhere else: no action; the button loads the split and opens the editor
//   // (openLocationSplitEditor).
//   MyNavigator::pushToRight(context, BlockedSitesPage::kRouteName, BlockedSitesPage::create({}));

#include <chrono>
#include <functional>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BlockedSitesPageProps {
  toolkit::ui::KeyRef key;
  // The edit-rules button's action; empty: openLocationSplitEditor with the page's context.
  std::function<void()> onEditRules;
  // How often the history is fetched again.
  std::chrono::milliseconds pollInterval = std::chrono::seconds(3);
};

class BlockedSitesPage final
    : public toolkit::ui::PropsWidget<BlockedSitesPage, toolkit::ui::StatefulWidget, BlockedSitesPageProps> {
 public:
  static constexpr const char* kRouteName = "Blocked Sites Page";
  static constexpr const char* kScreenName = "blocked_sites";
  static constexpr const char* kActionEvent = "blocked_site_notice_action";
  // Control keys.
  static constexpr const char* kEditRulesKey = "blocked-sites-edit-rules";
  static constexpr const char* kClearKey = "blocked-sites-clear";
  static constexpr const char* kNotifyKey = "blocked-sites-notify";
  static constexpr const char* kNotificationSettingsKey = "blocked-sites-notification-settings";
  static constexpr const char* kListKey = "blocked-sites-list";
  static constexpr const char* kLoadingKey = "blocked-sites-loading";
  static constexpr const char* kEmptyKey = "blocked-sites-empty";
  static constexpr const char* kHistoryNoticeKey = "blocked-sites-history-notice";
  // The widest the content grows, and the bottom button's largest size.
  static constexpr double kMaxContentWidth = 820;
  static constexpr double kMaxButtonWidth = 760;
  static constexpr double kButtonHeight = 52;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
