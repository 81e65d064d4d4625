#pragma once

// showNopaySheet: opens one of the test drive's bottom sheets over the current page, inside
// the sheets' frame (NopaySheetFrame), and answers the value its body closed it with, none
// when the user dismissed it (a tap on the dimmed page, a drag down, Escape). It records
// nothing: every sheet records its own events.
//
//   std::optional<NopayUnavailableAction> a = co_await showNopaySheet<NopayUnavailableAction>(
//       context, [](ui::BuildContext& c) { return body(c); }, {.tall = false});
//   // inside the body: closeNopaySheet(c, NopayUnavailableAction::retry);

#include <any>
#include <optional>
#include <utility>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

struct NopaySheetOptions {
  // The body scrolls inside the frame.
  bool scrolls = true;
  // Between 60 % and 86 % of the screen's height (else at most 92 %).
  bool tall = false;
};

// The sheet's route result as it came back: empty when dismissed.
toolkit::async::Future<std::any> openNopaySheet(toolkit::ui::BuildContext& context, toolkit::ui::WidgetBuilder body,
                                                NopaySheetOptions options = {});

template <class T>
toolkit::async::Future<std::optional<T>> showNopaySheet(toolkit::ui::BuildContext& context,
                                                        toolkit::ui::WidgetBuilder body,
                                                        NopaySheetOptions options = {}) {
  toolkit::async::Future<std::any> closed = openNopaySheet(context, std::move(body), options);
  return closed.then([](const std::any& result) { return toolkit::ui::routeResultAs<T>(result); });
}

// Closes the sheet whose body `context` is in with `value`.
template <class T>
void closeNopaySheet(toolkit::ui::BuildContext& context, T value) {
  toolkit::ui::Navigator::of(context).pop(std::any(std::move(value)));
}

}  // namespace korvel::app
