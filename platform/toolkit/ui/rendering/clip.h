#pragma once

namespace korvel::toolkit::ui {

// How a render object clips what it paints to its shape.
enum class Clip {
  // No clipping at all (cheapest; children may paint outside).
  none,
  // Clipped without anti-aliasing: fast, jagged curved edges.
  hardEdge,
  // Clipped with anti-aliased edges.
  antiAlias,
  // Anti-aliased, and the clipped content is painted into a layer first, so that
  // overlapping children blend as one picture at the edges.
  antiAliasWithSaveLayer,
};

}  // namespace korvel::toolkit::ui
