/*
 * Turns a page path into a localized site address and hands it to an external application through
 * a coroutine that swallows launch errors, so a tap handler can ignore the result.
 */
#include "app/features/nopay/screens/sheets/kit/nopay_site_page.h"

#include "app/localization/website_locale_prefix.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace {

// Takes `url` by value: the coroutine keeps its own copy, since the caller's temporary is gone
// once it suspends.
toolkit::async::Task<void> launch(std::string url) {
  try {
    toolkit::async::Future<bool> opened = launchUrl(url, LaunchMode::externalApplication);
    // The bool is dropped, so a refused launch ends like a successful one.
    co_await opened;
  } catch (const std::exception&) {
    // Nothing to tell the user: the sheet stays as it was.
  }
}

}  // namespace

std::string nopaySitePageUrl(std::string_view languageCode, std::string_view path) {
  return SiteEndpoint::url(websiteLocalePrefix(languageCode) + "/" + std::string(path));
}

toolkit::async::Future<void> openNopaySitePage(toolkit::ui::BuildContext& context, std::string path) {
  const std::string language = toolkit::ui::Localizations::of(context).languageCode();
  return launch(nopaySitePageUrl(language, path)).future();
}

}  // namespace korvel::app
