#pragma once

// The mouse cursor a region asks for. The back end turns it into the platform's cursor
// (Qt::CursorShape for a QWindow).

#include <iosfwd>

namespace korvel::toolkit::ui {

enum class MouseCursor {
  // No opinion: the region below (or the window's default) decides.
  defer,
  // The platform's normal arrow.
  basic,
  // A pointing hand: something to click.
  click,
  forbidden,
  // An I-beam over editable text.
  text,
  wait,
  progress,
  grab,
  grabbing,
  // Resizing or dragging along an axis (a sheet's drag island: resizeUpDown).
  resizeUpDown,
  resizeLeftRight,
  move,
  precise,
  help,
  // No cursor at all.
  none,
};

const char* toString(MouseCursor cursor);
std::ostream& operator<<(std::ostream& out, MouseCursor cursor);

}  // namespace korvel::toolkit::ui
