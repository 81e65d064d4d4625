#pragma once

// The picture of a place the trouble-shooter names: its country's round flag when the place
// has a two-character country code, else a globe in a disc of the same size.
//
//   placeFlag(*solution.entry, 28)
//   showsFlag(place)     // the code has exactly two characters

#include "app/models/autofix/autofix_place.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::autofix_page {

bool showsFlag(const AutofixPlace& place);
toolkit::ui::WidgetPtr placeFlag(const AutofixPlace& place, double size);

}  // namespace korvel::app::autofix_page
