#pragma once

// How a line of children shares free space, for flex rows and columns and for the runs of a
// wrap (and the runs themselves): space before the first child and between two children.

#include <cstddef>

namespace korvel::toolkit::ui {

struct RunSpacing {
  double leading = 0;
  // Between two neighbours, on top of the fixed spacing.
  double between = 0;
};

// `Alignment` is any enum with the six values start, end, center, spaceBetween, spaceAround
// and spaceEvenly (MainAxisAlignment, WrapAlignment). `freeSpace` is what is left after the
// children and the fixed spacing; it is never shared when negative. `fixedBetween` is the
// spacing the caller keeps between children anyway (it is added to `between`).
template <class Alignment>
RunSpacing distributeRunSpace(Alignment alignment, double freeSpace, std::size_t count, double fixedBetween) {
  const double free = freeSpace > 0 ? freeSpace : 0;
  const double n = double(count);
  RunSpacing s;
  switch (alignment) {
    case Alignment::start:
      break;
    case Alignment::end:
      s.leading = free;
      break;
    case Alignment::center:
      s.leading = free / 2;
      break;
    case Alignment::spaceBetween:
      s.between = count > 1 ? free / (n - 1) : 0;
      break;
    case Alignment::spaceAround:
      s.between = count > 0 ? free / n : 0;
      s.leading = s.between / 2;
      break;
    case Alignment::spaceEvenly:
      s.between = count > 0 ? free / (n + 1) : 0;
      s.leading = s.between;
      break;
  }
  s.between += fixedBetween;
  return s;
}

}  // namespace korvel::toolkit::ui
