#pragma once

// openNopaySitePage: opens one of the web site's pages (the legal pages of the sign-in
// sheet and flow C's gate) in the browser, in the context's language: the site's prefix for
// the language, "/" and the page's path on the current site origin. A page that cannot be
// opened, or an error while opening it, is ignored: the future completes either way.
//
//   openNopaySitePage(context, "terms-of-use").ignore();   // ".../de/terms-of-use"

#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

inline constexpr std::string_view kNopayTermsPage = "terms-of-use";
inline constexpr std::string_view kNopayPrivacyPage = "privacy-policy";

// The address opened for `path` in `languageCode` (on the current site origin).
std::string nopaySitePageUrl(std::string_view languageCode, std::string_view path);

toolkit::async::Future<void> openNopaySitePage(toolkit::ui::BuildContext& context, std::string path);

}  // namespace korvel::app
