#pragma once

// LocationSplitPage: the editor of the account's location split (its props, keys and route
// name: state/location_split_page_widget.h). Openers push it and get the saved
// configuration back, or nothing when the user left without saving:
//
//   std::optional<LocationSplitConfig> saved = co_await MyNavigator::pushToRight<LocationSplitConfig>(
//       context, LocationSplitPage::kRouteName, LocationSplitPage::create({.config = config, ...}));

#include "app/pages/settings/location_split/state/location_split_page_widget.h"
