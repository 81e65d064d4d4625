#pragma once

// The page a company row of the accounts screen opens: the company's own page for the
// organisation record as it was at the tap, bound to the account revision of the tap. When by
// the time the page is built the user signed out or the account changed, the account-changed
// page stands in its place.
//
//   navigator.push(PageRoute::make({.builder = [org, revision](BuildContext&) {
//     return companyPageFor(org, revision);
//   }}));

#include "lib/json/json.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr companyPageFor(const json::Json& organization, int revision);

}  // namespace korvel::app
