/*
 * Picks the store page by platform, joining the Play package id to its link as a query.
 */
#include "app/services/checkout/entry/store_page_link.h"

#include "lib/text/percent_encoding.h"

namespace korvel::app {

std::string storePageUriForPlatform(bool apple) {
  if (apple) return kAppStoreListingUrl;
  return text::withQuery("https://play.google.com/store/apps/details", {{"id", kPlayStorePackageId}});
}

}  // namespace korvel::app
