#pragma once

// NpScreen: the test drive's screens as the UI event log names them. The wire name is the
// member's name with its first letter in upper case (a4e: "A4e").

#include <string>

namespace korvel::app {

enum class NpScreen { a1, a10, a11, a13, a1b, a3, a3b, a3c, a4, a4b, a4c, a4c2, a4e, a5, a6, a7, a8, a9 };

std::string wireName(NpScreen screen);

}  // namespace korvel::app
