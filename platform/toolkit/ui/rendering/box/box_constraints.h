#pragma once

// BoxConstraints: what a parent allows a box's size to be (the box layout protocol).
//
//   BoxConstraints::tight(Size(100, 50))                   // exactly 100 x 50
//   BoxConstraints::loose(Size(400, 720))                  // anything up to 400 x 720
//   BoxConstraints::tightFor({.width = 48})                // width 48, any height
//   BoxConstraints::expand()                               // as big as the parent allows
//   BoxConstraints{.minWidth = 10, .maxWidth = 200}        // any range (designated fields)
//   c.constrain(Size(500, 20))                             // the nearest allowed size
//   c.deflate(EdgeInsets::all(8)).loosen()                 // the room left inside padding
//   extra.enforce(c)                                       // `extra` squeezed into c
//
// Constraints go down, sizes come up: a box picks a size that satisfies its constraints.
// Max values may be infinite (unbounded: a column's main axis); min values are finite.

#include <iosfwd>
#include <limits>
#include <optional>

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/foundation/size.h"

namespace korvel::toolkit::ui {

struct BoxConstraints {
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  double minWidth = 0;
  double maxWidth = kInfinity;
  double minHeight = 0;
  double maxHeight = kInfinity;

  // Optional sides for tightFor and expand: an absent side keeps its full range.
  struct Sides {
    std::optional<double> width;
    std::optional<double> height;
  };

  // Exactly `size`.
  static constexpr BoxConstraints tight(Size size) {
    return {size.width, size.width, size.height, size.height};
  }
  // Tight on the given sides, unconstrained on the others.
  static constexpr BoxConstraints tightFor(Sides sides) {
    BoxConstraints c;
    if (sides.width) c.minWidth = c.maxWidth = *sides.width;
    if (sides.height) c.minHeight = c.maxHeight = *sides.height;
    return c;
  }
  // Tight on the sides that are finite, unconstrained on infinite ones.
  static BoxConstraints tightForFinite(Size size);
  // Anything from zero up to `size`.
  static constexpr BoxConstraints loose(Size size) { return {0, size.width, 0, size.height}; }
  // Tight to the given sides, infinite (as big as the parent allows after enforce) elsewhere.
  static constexpr BoxConstraints expand(Sides sides = {}) {
    const double w = sides.width.value_or(kInfinity);
    const double h = sides.height.value_or(kInfinity);
    return {w, w, h, h};
  }

  constexpr bool hasBoundedWidth() const { return maxWidth < kInfinity; }
  constexpr bool hasBoundedHeight() const { return maxHeight < kInfinity; }
  constexpr bool hasInfiniteWidth() const { return minWidth >= kInfinity; }
  constexpr bool hasInfiniteHeight() const { return minHeight >= kInfinity; }
  constexpr bool hasTightWidth() const { return minWidth >= maxWidth; }
  constexpr bool hasTightHeight() const { return minHeight >= maxHeight; }
  // Exactly one size satisfies them.
  constexpr bool isTight() const { return hasTightWidth() && hasTightHeight(); }
  // 0 <= min <= max on both axes.
  constexpr bool isNormalized() const {
    return minWidth >= 0 && minWidth <= maxWidth && minHeight >= 0 && minHeight <= maxHeight;
  }
  // Min values raised to zero and max values to at least the min.
  BoxConstraints normalize() const;

  // The largest and smallest allowed sizes (infinite max values stay infinite).
  Size biggest() const { return {constrainWidth(kInfinity), constrainHeight(kInfinity)}; }
  Size smallest() const { return {constrainWidth(0), constrainHeight(0)}; }

  double constrainWidth(double width = kInfinity) const;
  double constrainHeight(double height = kInfinity) const;
  // The allowed size nearest to `size`, each axis clamped on its own.
  Size constrain(Size size) const { return {constrainWidth(size.width), constrainHeight(size.height)}; }
  // The allowed size nearest to `size` that keeps its aspect ratio where possible (images).
  Size constrainSizeAndAttemptToPreserveAspectRatio(Size size) const;
  bool isSatisfiedBy(Size size) const;

  // The constraints left inside `insets` (never below zero).
  BoxConstraints deflate(const EdgeInsets& insets) const;
  // Same max values, min values zero.
  constexpr BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  // These constraints kept within `outer`: every value clamped into outer's range.
  BoxConstraints enforce(const BoxConstraints& outer) const;
  // Tight on the given sides, each value clamped into these constraints.
  BoxConstraints tighten(Sides sides) const;
  // Only the width part (height unconstrained) / only the height part.
  constexpr BoxConstraints widthConstraints() const { return {minWidth, maxWidth, 0, kInfinity}; }
  constexpr BoxConstraints heightConstraints() const { return {0, kInfinity, minHeight, maxHeight}; }
  // Width and height swapped.
  constexpr BoxConstraints flipped() const { return {minHeight, maxHeight, minWidth, maxWidth}; }

  constexpr bool operator==(const BoxConstraints&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BoxConstraints& c);

}  // namespace korvel::toolkit::ui
