#pragma once

// Where a support request comes from and what it is about, as the support screen takes them.
//
//   supportSourceWireName(SupportSource::appZel) == "app_zel"
//   supportCategoryWireName(SupportCategory::billing) == "billing"
//   supportCategoryLabelKey(SupportCategory::other) == "support_category_other"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

// appSupport: the app's own support entries (wire "app_support"); appZel: the assistant
// (wire "app_zel").
enum class SupportSource { appSupport, appZel };
// The topic of a new message, in the order the support page offers them.
enum class SupportCategory { connection, billing, account, other };

inline constexpr std::array<SupportCategory, 4> kSupportCategories = {
    SupportCategory::connection, SupportCategory::billing, SupportCategory::account, SupportCategory::other};

constexpr std::string_view supportSourceWireName(SupportSource source) {
  return source == SupportSource::appZel ? "app_zel" : "app_support";
}

// The member's name, which is also its wire value.
constexpr std::string_view supportCategoryWireName(SupportCategory category) {
  switch (category) {
    case SupportCategory::connection: return "connection";
    case SupportCategory::billing: return "billing";
    case SupportCategory::account: return "account";
    case SupportCategory::other: return "other";
  }
  return "other";
}

// The category whose wire value is exactly `wire`; none for any other text.
constexpr std::optional<SupportCategory> supportCategoryFromWire(std::string_view wire) {
  for (SupportCategory category : kSupportCategories) {
    if (supportCategoryWireName(category) == wire) return category;
  }
  return std::nullopt;
}

// The translation key of the category's label: "support_category_" and its name.
inline std::string supportCategoryLabelKey(SupportCategory category) {
  return "support_category_" + std::string(supportCategoryWireName(category));
}

}  // namespace korvel::app
