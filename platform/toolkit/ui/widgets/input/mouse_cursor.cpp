#include "platform/toolkit/ui/widgets/input/mouse_cursor.h"

#include <ostream>

namespace korvel::toolkit::ui {

const char* toString(MouseCursor cursor) {
  switch (cursor) {
    case MouseCursor::defer:
      return "defer";
    case MouseCursor::basic:
      return "basic";
    case MouseCursor::click:
      return "click";
    case MouseCursor::forbidden:
      return "forbidden";
    case MouseCursor::text:
      return "text";
    case MouseCursor::wait:
      return "wait";
    case MouseCursor::progress:
      return "progress";
    case MouseCursor::grab:
      return "grab";
    case MouseCursor::grabbing:
      return "grabbing";
    case MouseCursor::resizeUpDown:
      return "resizeUpDown";
    case MouseCursor::resizeLeftRight:
      return "resizeLeftRight";
    case MouseCursor::move:
      return "move";
    case MouseCursor::precise:
      return "precise";
    case MouseCursor::help:
      return "help";
    case MouseCursor::none:
      return "none";
  }
  return "unknown";
}

std::ostream& operator<<(std::ostream& out, MouseCursor cursor) { return out << toString(cursor); }

}  // namespace korvel::toolkit::ui
