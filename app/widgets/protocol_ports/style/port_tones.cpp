/*
 * Turns a tone into a fixed opaque colour and into a severity word, with no state between calls.
 */
#include "app/widgets/protocol_ports/style/port_tones.h"

namespace korvel::app {

toolkit::ui::Color portToneColor(PortTone tone) {
  switch (tone) {
    case PortTone::error:
      return toolkit::ui::Color{0xFFFF7A7A};
    case PortTone::warning:
      return toolkit::ui::Color{0xFFFFC56B};
    case PortTone::accent:
      return toolkit::ui::Color{0xFF8FA9FF};
    case PortTone::success:
      return toolkit::ui::Color{0xFF4CD787};
    case PortTone::neutral:
      return toolkit::ui::Color{0xFF9FB2D6};
  }
  // Reached only by a value outside the enumerators, since each of those returns above; it then
  // gets the neutral colour.
  return toolkit::ui::Color{0xFF9FB2D6};
}

std::string portToneSeverity(PortTone tone, bool accentWarns) {
  if (tone == PortTone::error) return "error";
  if (tone == PortTone::warning || (accentWarns && tone == PortTone::accent)) return "warning";
  return "info";
}

}  // namespace korvel::app
