#pragma once

// The page's URL launch: the browser first, then the platform's default handler, then (after
// the reconnect-hold gate) an in-app view that shows the page's address; an alert when none of
// them opened it. The alert shows the link and offers to copy it, so that a user without a
// browser opener can still open it by hand. The log never carries the whole URL (payment and
// order links carry tokens): only its scheme and host.
//
//   co_await launch(page, url);                       // never fails once the text parses as a URL
//   bool opened = co_await launchReporting(page, url);  // the same, telling whether it opened

#include <memory>
#include <string>
#include <string_view>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

class SubscriptionPageState;

// The page's alert when no handler opened the link, in the user's language: the link could
// not be opened, the default browser may be missing, the link can be copied
// ("url_launch_failed"). Why the launch failed goes to the log, not to the person.
std::string launchAlertText(const toolkit::l10n::Localizations& texts, std::string_view url);

// What the log may say about a URL: scheme and host, never its path or query.
std::string urlForLog(std::string_view url);

// The key of the alert's button that copies the link.
inline constexpr const char* kLaunchAlertCopyKey = "url-launch-copy";

toolkit::async::Task<void> launch(std::shared_ptr<SubscriptionPageState> page, std::string url);
// launch, answering whether a handler opened the link (false after any alert).
toolkit::async::Task<bool> launchReporting(std::shared_ptr<SubscriptionPageState> page, std::string url);

}  // namespace korvel::app
