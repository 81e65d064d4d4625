#pragma once

// The small pieces the home screen's status views share: the phase colours, a glowing dot,
// a thin spinner, the busy text, the text style and the connected time as text, and the
// icon glyphs the views use.

#include <string>

#include "app/models/connect_label.h"
#include "lib/time/clock.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

namespace status_icons {
inline const toolkit::ui::IconData lock{0xe897};
inline const toolkit::ui::IconData lockOpen{0xe898};
inline const toolkit::ui::IconData sync{0xe627};
inline const toolkit::ui::IconData shieldTick{0xe8e8};
inline const toolkit::ui::IconData shieldOutline{0xe9e0};
inline const toolkit::ui::IconData star{0xe838};
inline const toolkit::ui::IconData expandLess{0xe5ce};
inline const toolkit::ui::IconData expandMore{0xe5cf};
inline const toolkit::ui::IconData globe{0xe80b};
inline const toolkit::ui::IconData gift{0xe8f6};
inline const toolkit::ui::IconData groupAdd{0xe7f0};
inline const toolkit::ui::IconData assistant{0xe0b7};
}  // namespace status_icons

// The phase colours of the capsule, the title block, the arc text and the header chip.
toolkit::ui::Color statusPhaseColour(ConnectLabelPhase phase);
// Muted blue of sublines (#B4C4E4).
inline constexpr toolkit::ui::Color kStatusMutedBlue{0xFFB4C4E4};

// A filled circle of the colour with a soft glow of it at 45 %.
toolkit::ui::WidgetPtr statusDot(toolkit::ui::Color colour, double size = 10);
// An endless circular progress indicator with a thin stroke.
toolkit::ui::WidgetPtr statusSpinner(toolkit::ui::Color colour, double size = 14);
// "connect_label_busy_connecting" while connecting, "connect_label_busy_disconnecting" otherwise.
std::string statusBusyTextKey(ConnectLabelPhase phase);
// The views' text style: Raleway, line height 1.25.
toolkit::ui::TextStyle statusTextStyle(toolkit::ui::Color colour, double size = 14,
                                       toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w600);

// A connected span as text: under an hour "7:05", from an hour on "1:07:05"; a negative span
// is zero.
std::string formatConnectedTime(time::Duration span);
// The span from `since` (now when none) to now on the current executor's clock, as text.
std::string connectedTimeSince(const std::optional<time::MonoTime>& since);
// The current executor's monotonic time.
time::MonoTime statusNow();

// Arabic and Urdu texts keep their case and their letters are not spaced.
bool statusKeepsCase(const std::string& languageCode);

}  // namespace korvel::app
