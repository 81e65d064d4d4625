#pragma once

// LoginAutoStart: the sign-in flow the sign-in page starts as soon as it shows.

namespace korvel::app {

// A flow to start as soon as the screen shows. Only google acts on this platform.
enum class LoginAutoStart { apple, google };

}  // namespace korvel::app
