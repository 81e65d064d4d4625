/*
 * Builds the subscription page for the one catalogue package an action names. It reads the package
 * list, looks for exactly one match of the package and, if given, of its pricing, then derives the
 * term and fills a CatalogRoute. Anything short of a single match ends in the same
 * "zel_catalog_changed" result, which the caller shows. The currency test is only handed to the
 * read, so the caller must test again after awaiting, as navigateZelAction does.
 */
#include "app/features/assistant/navigation/zel_catalog_page.h"

#include <utility>
#include <vector>

#include "app/features/assistant/models/zel_parameters.h"
#include "app/features/assistant/navigation/catalog_route.h"
#include "app/services/checkout/pricing_duration.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/store/ids/store_product_ids.h"
#include "app/utils/navigation/app_routes.h"

namespace korvel::app {

toolkit::async::Task<ZelCatalogPage> zelCatalogPage(json::Json parameters, ZelCatalogPageOptions options) {
  const ZelCatalogPage changed{.page = nullptr, .errorKey = "zel_catalog_changed"};
  const std::optional<std::string> packageId = zelTextParameter(parameters, "package_id");
  if (!packageId) co_return changed;

  std::vector<VpnCountry> catalogue;
  try {
    toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> reading =
        getFullPackageList({.isCurrent = options.isCurrent});
    const DataOrFailure<std::vector<VpnCountry>> read = co_await reading;
    if (read.isSuccess() && read.data()) catalogue = *read.data();
  } catch (const std::exception&) {
    // A failed read is treated like an empty catalogue: no package matches and the result is
    // "zel_catalog_changed".
    catalogue.clear();
  }

  // Both point into catalogue, which must not change from here until the route is built.
  const VpnPackage* package = nullptr;
  const VpnCountry* country = nullptr;
  // Counts over all countries, so an id listed under two of them gives 2 and is refused: the
  // country to open would be ambiguous.
  int matches = 0;
  for (const VpnCountry& c : catalogue) {
    for (const VpnPackage& p : c.packages) {
      if (p.id != *packageId) continue;
      package = &p;
      country = &c;
      ++matches;
    }
  }
  if (matches != 1) co_return changed;

  // Stays null when the action has no "pricing_id", which is allowed; an id that is given must
  // match exactly one price of the package.
  const Pricing* pricing = nullptr;
  if (const std::optional<std::string> pricingId = zelTextParameter(parameters, "pricing_id")) {
    int pricings = 0;
    for (const Pricing& p : package->pricing) {
      if (p.id != *pricingId) continue;
      pricing = &p;
      ++pricings;
    }
    if (pricings != 1) co_return changed;
  }

  // The product to buy at once decides the term even when a pricing was named; with neither, the
  // term stays unset.
  std::optional<int> term;
  if (options.autoPurchaseProductId) {
    term = storeProductDurationMonths(*options.autoPurchaseProductId);
  } else if (pricing != nullptr) {
    term = pricingDurationMonths(*pricing);
  }
  co_return ZelCatalogPage{
      .page = AppRoutes::page(app_route::subscription, CatalogRoute{.package = *package,
                                                                    .countryCode = country->id,
                                                                    .cityId = package->cityId(),
                                                                    .termMonths = term,
                                                                    .autoPurchaseProductId = options.autoPurchaseProductId,
                                                                    .onStorePurchased = options.onStorePurchased}),
      .errorKey = std::nullopt};
}

}  // namespace korvel::app
