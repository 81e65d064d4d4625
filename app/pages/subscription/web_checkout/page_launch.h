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

namespace korvel::app {

class SubscriptionPageState;

// The alert texts (fixed texts, not translation keys).
std::string launchRefusedAlert(std::string_view url);
std::string launchFailedAlert(std::string_view url);
std::string launchErrorAlert(std::string_view url, std::string_view reason);

// What the log may say about a URL: scheme and host, never its path or query.
std::string urlForLog(std::string_view url);

// The key of the alert's button that copies the link.
inline constexpr const char* kLaunchAlertCopyKey = "url-launch-copy";

toolkit::async::Task<void> launch(std::shared_ptr<SubscriptionPageState> page, std::string url);
// launch, answering whether a handler opened the link (false after any alert).
toolkit::async::Task<bool> launchReporting(std::shared_ptr<SubscriptionPageState> page, std::string url);

}  // namespace korvel::app
