#pragma once

// ZelOrbitState: what the assistant's face is doing.
//
//   ZelAvatar::create({.size = 32, .animate = true, .state = ZelOrbitState::listen});
//   toString(ZelOrbitState::think);   // "ZelOrbitState.think"

#include <string_view>

namespace korvel::app {

enum class ZelOrbitState {
  idle,    // slow spin, arms growing and shrinking
  listen,  // arms bounce like an equaliser
  think,   // fast spin, short dashes running along the arms
  speak,   // arms and core pulse like talking
};

// "ZelOrbitState." followed by the value's name.
std::string_view toString(ZelOrbitState state);

}  // namespace korvel::app
