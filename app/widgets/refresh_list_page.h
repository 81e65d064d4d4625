#pragma once

// RefreshListPage: the frame of a page that is one pull-to-refresh list under the app's top
// bar with a back button and a title: the simple page background, the list scrolled under the
// bar (its top padding keeps the first row clear of it), and the back button popping the page's
// navigator.
//
//   return buildRefreshListPage(context, {.pageKey = "service-history-page",
//                                         .backKey = "service-history-back",
//                                         .listKey = "service-history-list",
//                                         .title = tr("service_history_title"),
//                                         .onRefresh = reload,
//                                         .children = rows(page)});

#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct RefreshListPageProps {
  std::string pageKey;
  std::string backKey;
  std::string listKey;
  std::string title;
  // Completes when the page has reloaded; the list's indicator spins until then.
  std::function<toolkit::async::Future<void>()> onRefresh;
  // The list's left and right padding.
  double side = 16;
  toolkit::ui::WidgetList children;
};

toolkit::ui::WidgetPtr buildRefreshListPage(toolkit::ui::BuildContext& context, RefreshListPageProps props);

}  // namespace korvel::app
