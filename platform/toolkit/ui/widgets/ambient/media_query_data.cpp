#include "platform/toolkit/ui/widgets/ambient/media_query_data.h"

#include <ostream>

namespace korvel::toolkit::ui {

namespace {

EdgeInsets clearSides(EdgeInsets insets, MediaQueryData::SideFlags sides) {
  if (sides.left) insets.left = 0;
  if (sides.top) insets.top = 0;
  if (sides.right) insets.right = 0;
  if (sides.bottom) insets.bottom = 0;
  return insets;
}

}  // namespace

MediaQueryData MediaQueryData::removePadding(SideFlags sides) const {
  MediaQueryData out = *this;
  out.padding = clearSides(padding, sides);
  out.viewPadding = clearSides(viewPadding, sides);
  return out;
}

MediaQueryData MediaQueryData::removeViewInsets(SideFlags sides) const {
  MediaQueryData out = *this;
  // The view padding covered by the insets is no longer there either.
  const EdgeInsets uncovered{std::max(0.0, viewPadding.left - viewInsets.left),
                             std::max(0.0, viewPadding.top - viewInsets.top),
                             std::max(0.0, viewPadding.right - viewInsets.right),
                             std::max(0.0, viewPadding.bottom - viewInsets.bottom)};
  EdgeInsets vp = viewPadding;
  if (sides.left) vp.left = uncovered.left;
  if (sides.top) vp.top = uncovered.top;
  if (sides.right) vp.right = uncovered.right;
  if (sides.bottom) vp.bottom = uncovered.bottom;
  out.viewPadding = vp;
  out.viewInsets = clearSides(viewInsets, sides);
  return out;
}

MediaQueryData MediaQueryData::removeViewPadding(SideFlags sides) const {
  MediaQueryData out = *this;
  out.padding = clearSides(padding, sides);
  out.viewPadding = clearSides(viewPadding, sides);
  return out;
}

std::ostream& operator<<(std::ostream& out, const MediaQueryData& d) {
  return out << "MediaQueryData(size=" << d.size << ", dpr=" << d.devicePixelRatio
             << ", textScale=" << d.textScaleFactor << ", padding=" << d.padding << ", viewPadding=" << d.viewPadding
             << ", viewInsets=" << d.viewInsets
             << ", brightness=" << (d.platformBrightness == Brightness::dark ? "dark" : "light")
             << (d.disableAnimations ? ", animations off" : "") << ")";
}

}  // namespace korvel::toolkit::ui
