#include "platform/toolkit/ui/rendering/box/box_constraints.h"

#include <algorithm>
#include <cmath>
#include <ostream>


namespace korvel::toolkit::ui {

namespace {

// Like std::clamp, but tolerant of lo > hi (the lower bound wins), as constraints that are
// not normalised may have.
double clampTo(double value, double lo, double hi) { return std::max(lo, std::min(hi, value)); }

}  // namespace

BoxConstraints BoxConstraints::tightForFinite(Size size) {
  BoxConstraints c;
  if (std::isfinite(size.width)) c.minWidth = c.maxWidth = size.width;
  if (std::isfinite(size.height)) c.minHeight = c.maxHeight = size.height;
  return c;
}

BoxConstraints BoxConstraints::normalize() const {
  const double minW = std::max(0.0, minWidth);
  const double minH = std::max(0.0, minHeight);
  return {minW, std::max(minW, maxWidth), minH, std::max(minH, maxHeight)};
}

double BoxConstraints::constrainWidth(double width) const { return clampTo(width, minWidth, maxWidth); }

double BoxConstraints::constrainHeight(double height) const { return clampTo(height, minHeight, maxHeight); }

Size BoxConstraints::constrainSizeAndAttemptToPreserveAspectRatio(Size size) const {
  if (isTight()) return smallest();
  double width = size.width;
  double height = size.height;
  if (width <= 0 || height <= 0) return constrain(size);
  const double ratio = width / height;
  if (width > maxWidth) {
    width = maxWidth;
    height = width / ratio;
  }
  if (height > maxHeight) {
    height = maxHeight;
    width = height * ratio;
  }
  if (width < minWidth) {
    width = minWidth;
    height = width / ratio;
  }
  if (height < minHeight) {
    height = minHeight;
    width = height * ratio;
  }
  return constrain({width, height});
}

bool BoxConstraints::isSatisfiedBy(Size size) const {
  return minWidth <= size.width && size.width <= maxWidth && minHeight <= size.height && size.height <= maxHeight;
}

BoxConstraints BoxConstraints::deflate(const EdgeInsets& insets) const {
  const double horizontal = insets.horizontal();
  const double vertical = insets.vertical();
  const double deflatedMinWidth = std::max(0.0, minWidth - horizontal);
  const double deflatedMinHeight = std::max(0.0, minHeight - vertical);
  return {deflatedMinWidth, std::max(deflatedMinWidth, maxWidth - horizontal), deflatedMinHeight,
          std::max(deflatedMinHeight, maxHeight - vertical)};
}

BoxConstraints BoxConstraints::enforce(const BoxConstraints& outer) const {
  return {clampTo(minWidth, outer.minWidth, outer.maxWidth), clampTo(maxWidth, outer.minWidth, outer.maxWidth),
          clampTo(minHeight, outer.minHeight, outer.maxHeight), clampTo(maxHeight, outer.minHeight, outer.maxHeight)};
}

BoxConstraints BoxConstraints::tighten(Sides sides) const {
  BoxConstraints c = *this;
  if (sides.width) c.minWidth = c.maxWidth = clampTo(*sides.width, minWidth, maxWidth);
  if (sides.height) c.minHeight = c.maxHeight = clampTo(*sides.height, minHeight, maxHeight);
  return c;
}

std::ostream& operator<<(std::ostream& out, const BoxConstraints& c) {
  auto side = [&](const char* name, double lo, double hi) {
    if (lo == hi) {
      out << name << "=" << lo;
    } else {
      out << lo << "<=" << name << "<=";
      if (std::isinf(hi)) {
        out << "inf";
      } else {
        out << hi;
      }
    }
  };
  out << "BoxConstraints(";
  side("w", c.minWidth, c.maxWidth);
  out << ", ";
  side("h", c.minHeight, c.maxHeight);
  return out << ")";
}

}  // namespace korvel::toolkit::ui
