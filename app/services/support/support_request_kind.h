#pragma once

// Where a support request comes from and what it is about, as the support screen takes them.

#include <string_view>

namespace korvel::app {

// appSupport: the app's own support entries (wire "app_support"); appZel: the assistant
// (wire "app_zel").
enum class SupportSource { appSupport, appZel };
enum class SupportCategory { connection, billing, account, other };

constexpr std::string_view supportSourceWireName(SupportSource source) {
  return source == SupportSource::appZel ? "app_zel" : "app_support";
}

}  // namespace korvel::app
