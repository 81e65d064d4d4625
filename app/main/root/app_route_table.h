#pragma once

// The app's named destinations (AppRoutes): which page each name opens, under which label
// and transition. MyApp defines them when it is created, before its first frame; page-test
// worlds define them too, so a page opens its neighbours as in the app. The test drive's
// keep-and-buy flow gets its purchase-pages step with them.
//
//   defineAppRoutes();
//   AppRoutes::push(context, app_route::referral);

namespace korvel::app {

// Defines every destination (again: the same entries replace the earlier ones).
void defineAppRoutes();

}  // namespace korvel::app
