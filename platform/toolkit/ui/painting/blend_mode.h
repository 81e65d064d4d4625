#pragma once

#include <QPainter>

namespace korvel::toolkit::ui {

// How a drawn source combines with what is already there (the destination). The Porter-Duff
// operators, then the separable blend modes (all source-over for coverage).
enum class BlendMode {
  clear,
  src,
  dst,
  srcOver,
  dstOver,
  srcIn,
  dstIn,
  srcOut,
  dstOut,
  srcATop,
  dstATop,
  xorMode,
  plus,
  modulate,  // drawn as multiply
  screen,
  overlay,
  darken,
  lighten,
  colorDodge,
  colorBurn,
  hardLight,
  softLight,
  difference,
  exclusion,
  multiply,
};

QPainter::CompositionMode toCompositionMode(BlendMode mode);

}  // namespace korvel::toolkit::ui
