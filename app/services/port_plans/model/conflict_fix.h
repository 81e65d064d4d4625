#pragma once

// ConflictFix: how the user resolves a clash with another protocol's slot while moving a
// slot: `swap` gives the other slot this slot's previous port, `moveOther` moves it to a
// suggested free port, `manual` to a port the user types.

namespace korvel::app {

enum class ConflictFix {
  swap,
  moveOther,
  manual,
};

}  // namespace korvel::app
