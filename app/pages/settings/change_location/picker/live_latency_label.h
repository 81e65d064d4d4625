#pragma once

// LiveLatencyLabel: the end of one picker row, its latency label (when the host's label
// function gives one), a gap and the row's mark, kept current by the row itself. It asks the
// label function again whenever the refresher or the latency cache reports a change, and
// rebuilds only when the answer shows something else, so a measurement that lands redraws the
// rows it concerns instead of the whole list.

#include <memory>

#include "app/pages/settings/change_location/picker/location_picker.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::location_picker {

struct LiveLatencyLabelProps {
  toolkit::ui::KeyRef key;
  LocationLatencyLabel label;
  // The row's country, and its city for a city row (null for a country row); shared with
  // the list the row was built from.
  std::shared_ptr<const VpnCountry> country;
  std::shared_ptr<const VpnCity> city;
  // The row's mark after the label (the check mark, the circle, the pin).
  toolkit::ui::WidgetPtr icon;
};

class LiveLatencyLabel final
    : public toolkit::ui::PropsWidget<LiveLatencyLabel, toolkit::ui::StatefulWidget, LiveLatencyLabelProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // Whether two answers of a label function show the same thing (the same key, latency and
  // refreshing mark, or the same status note, or both nothing). Views of other kinds never
  // count as the same.
  static bool showsTheSame(const toolkit::ui::WidgetPtr& a, const toolkit::ui::WidgetPtr& b);
  // The minutes a label's age line shows (0 while it shows none), for telling when it moved on.
  static long ageLineMinutes(const toolkit::ui::WidgetPtr& label);
};

}  // namespace korvel::app::location_picker
