/*
 * Maps a screen value to its event-log name with one switch and no stored state.
 */
#include "app/features/nopay/models/enums/nopay_screen.h"

namespace korvel::app {

std::string wireName(NpScreen screen) {
  switch (screen) {
    case NpScreen::a1: return "A1";
    case NpScreen::a10: return "A10";
    case NpScreen::a11: return "A11";
    case NpScreen::a13: return "A13";
    case NpScreen::a1b: return "A1b";
    case NpScreen::a3: return "A3";
    case NpScreen::a3b: return "A3b";
    case NpScreen::a3c: return "A3c";
    case NpScreen::a4: return "A4";
    case NpScreen::a4b: return "A4b";
    case NpScreen::a4c: return "A4c";
    case NpScreen::a4c2: return "A4c2";
    case NpScreen::a4e: return "A4e";
    case NpScreen::a5: return "A5";
    case NpScreen::a6: return "A6";
    case NpScreen::a7: return "A7";
    case NpScreen::a8: return "A8";
    case NpScreen::a9: return "A9";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast. The switch has no
  // default, so compilers that check enum switches can report a screen added without a case.
  return "A1";
}

}  // namespace korvel::app
