#pragma once

// nopayPageOf: the page handle (NopayPage) of a build context: it gives the context while
// its element is mounted and null once it is gone, so that work started from a page can ask
// for it again after each wait.
//
//   flow->keep(nopayPageOf(context)).ignore();

#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

NopayPage nopayPageOf(toolkit::ui::BuildContext& context);

}  // namespace korvel::app
