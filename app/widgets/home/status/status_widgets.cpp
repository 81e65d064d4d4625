/*
 * Supplies the status views with colours, small widgets, a text style and the connected time as
 * free functions that keep no state. The time runs from statusNow() through connectedTimeSince()
 * to formatConnectedTime(); the first two need a current executor, the last depends on its
 * argument alone.
 */
#include "app/widgets/home/status/status_widgets.h"

#include <cstdio>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::Color statusPhaseColour(ConnectLabelPhase phase) {
  switch (phase) {
    case ConnectLabelPhase::on: return ui::Color(0xFF3DDC84);
    case ConnectLabelPhase::off: return ui::Color(0xFFFFB454);
    case ConnectLabelPhase::connecting:
    case ConnectLabelPhase::disconnecting: return ui::Color(0xFF9DB8F2);
  }
  // A value that no case names gets the colour of off.
  return ui::Color(0xFFFFB454);
}

// The blur grows with the dot while the spread stays at 1: a size of 10 gives a blur of 8.
ui::WidgetPtr statusDot(ui::Color colour, double size) {
  return ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = colour,
                                       .boxShadow = {ui::BoxShadow{.color = colour.withOpacity(0.45),
                                                                   .blurRadius = size * 0.8,
                                                                   .spreadRadius = 1}},
                                       .shape = ui::BoxShape::circle},
       .width = size,
       .height = size});
}

ui::WidgetPtr statusSpinner(ui::Color colour, double size) {
  return ui::CircularProgressIndicator::create({.color = colour, .strokeWidth = 2, .size = size});
}

// Ask for it in a busy phase: on and off would give the disconnecting key too.
std::string statusBusyTextKey(ConnectLabelPhase phase) {
  return phase == ConnectLabelPhase::connecting ? "connect_label_busy_connecting" : "connect_label_busy_disconnecting";
}

ui::TextStyle statusTextStyle(ui::Color colour, double size, ui::FontWeight weight) {
  return ui::TextStyle{.color = colour,
                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                       .fontSize = size,
                       .fontWeight = weight,
                       .height = 1.25};
}

std::string formatConnectedTime(time::Duration span) {
  // Fractions of a second are cut off, not rounded. 4025 s gives 1 hour, 67 % 60 = 7 minutes and 5
  // seconds, so "1:07:05".
  const long long total = span.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::seconds>(span).count();
  const long long hours = total / 3600;
  const long long minutes = (total / 60) % 60;
  const long long seconds = total % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
  }
  return text;
}

time::MonoTime statusNow() { return toolkit::async::Executor::current()->clock().now(); }

std::string connectedTimeSince(const std::optional<time::MonoTime>& since) {
  // The clock is read once, so a missing start gives a span of exactly zero.
  const time::MonoTime now = statusNow();
  return formatConnectedTime(now - since.value_or(now));
}

// The whole string is compared, so it takes the bare language code.
bool statusKeepsCase(const std::string& languageCode) { return languageCode == "ar" || languageCode == "ur"; }

}  // namespace korvel::app
