#pragma once

// How a failed backend call is to be read: whether trying again can help.

#include <string_view>

namespace korvel::app {

enum class ApiFailureKind {
  decision,    // the server answered with a refusal it decided; repeating will not help
  transient,   // the server answered, but another try may succeed
  unanswered,  // no answer from the server
};

// "decision", "transient", "unanswered".
constexpr std::string_view apiFailureKindName(ApiFailureKind kind) {
  switch (kind) {
    case ApiFailureKind::decision: return "decision";
    case ApiFailureKind::transient: return "transient";
    case ApiFailureKind::unanswered: return "unanswered";
  }
  return "unanswered";
}

}  // namespace korvel::app
