#pragma once

// PairEntryHomeCard: the home screen's card about the paired entry of the selected service's
// exit, for the notice the watch reports (PairEntryWatch::noticeFor): an icon on a tinted
// badge, the title (and, when not compact, the body), a close button for the notices the user
// may close, a running progress bar while a switch or set-up is under way, and the notice's
// button. It is reported once as a shown notice ("pair_entry_" and the notice's name) of the
// home screen for the exit.
//
//   PairEntryHomeCard::create({.notice = *notice, .options = *options, .time = clock.wallNow(),
//                              .onAction = openChoice, .onClose = close, .compact = true})

#include <functional>

#include "app/models/entry_options.h"
#include "app/models/pair_entry_notice.h"
#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PairEntryHomeCardProps {
  toolkit::ui::KeyRef key;
  PairEntryNotice notice = PairEntryNotice::trial;
  EntryOptions options;
  // The present moment of the rebuild (shown in local time).
  time::WallTime time;
  std::function<void()> onAction;
  // Empty: no close button.
  std::function<void()> onClose;
  bool compact = true;
};

class PairEntryHomeCard final
    : public toolkit::ui::PropsWidget<PairEntryHomeCard, toolkit::ui::StatelessWidget, PairEntryHomeCardProps> {
 public:
  static constexpr const char* kKey = "pair-entry-card";
  static constexpr const char* kTitleKey = "pair-entry-card-title";
  static constexpr const char* kCloseKey = "pair-entry-card-close";
  static constexpr const char* kProgressKey = "pair-entry-card-progress";
  static constexpr const char* kButtonKey = "pair-entry-card-button";
  // The widest the card is drawn.
  static constexpr double kMaxWidth = 420;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
