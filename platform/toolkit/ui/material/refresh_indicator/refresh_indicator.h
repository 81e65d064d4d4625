#pragma once

// RefreshIndicator: pull-to-refresh around a vertical scrollable.
//
//   RefreshIndicator::create({.onRefresh = [weak] { return reload(weak); },   // a Future<void>
//                             .child = ListView::create({...})})
//
// It follows the scroll notifications of the nearest scrollable below it (depth 0, content
// growing downwards). A drag that starts while that scrollable is at its top and goes on past
// the top edge brings a disc down from the top edge; its ring grows with the pull. A wheel or
// touchpad turn upwards while the scrollable is at its top (when the scrollable itself cannot
// take it) pulls the same way; a wheel pull counts as let go once no turn came for
// kWheelSettle. Moving back shrinks the pull again.
//
// Let go with at least `triggerDistance` of pull, the disc settles `displacement` below the
// top, `onRefresh` is called once and the ring spins until the future it returned completes
// (a failure counts as done: the caller reports its own errors); then the disc shrinks away.
// Let go short of it, the disc slides back up and nothing is called. Pulls while a refresh
// runs or the disc is going away do nothing. The motion runs on the state's tickers (virtual
// time in tests); the disc takes no pointers.
//
// The child is laid out with the indicator's own constraints (it should fill them: a list in
// an Expanded). A scrollable whose content is shorter than its viewport can still be pulled.

#include <functional>
#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct RefreshIndicatorProps {
  KeyRef key;
  // Called when a pull is let go past the trigger distance; the spinner turns until the
  // future completes.
  std::function<async::Future<void>()> onRefresh;
  // Pull (logical pixels past the top edge) needed for a refresh.
  double triggerDistance = 80;
  // Where the disc's top rests while refreshing, below the top edge (plus edgeOffset).
  double displacement = 40;
  // Where the disc comes from: the top edge moved down by this much (under a bar drawn
  // over the list).
  double edgeOffset = 0;
  // The ring's colour (unset: the theme's primary) and the disc's (unset: the theme's
  // surfaceContainerHigh).
  std::optional<Color> color;
  std::optional<Color> backgroundColor;
  // What readers hear while it refreshes.
  std::string semanticsLabel;
  WidgetPtr child;
};

class RefreshIndicator final : public PropsWidget<RefreshIndicator, StatefulWidget, RefreshIndicatorProps> {
 public:
  // The disc, while it shows.
  static constexpr const char* kIndicatorKey = "refresh-indicator";
  // A wheel pull is let go once no wheel turn came for this long.
  static constexpr time::Duration kWheelSettle = std::chrono::milliseconds(300);
  // The disc's diameter.
  static constexpr double kDiscSize = 40;

  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
