// The sharing page's frame: the pull-to-refresh list under the top bar, the tab strip, the
// notes (success above error), then a spinner while loading or the shown tab's blocks.

#include "app/pages/settings/sharing/state/sharing_page_state.h"
#include "app/pages/settings/sharing/elements/sharing_elements.h"
#include "app/pages/settings/sharing/view/sharing_sections.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/refresh_list_page.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

std::shared_ptr<toolkit::ui::StateBase> SharingPage::createState() const { return std::make_shared<detail::SharingPageState>(); }

namespace detail {

namespace ui = toolkit::ui;

// Runs on every rebuild and derives the whole page from _overview, so a flow changes the page by
// changing the overview and rebuilding.
ui::WidgetPtr SharingPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The tab strip is placed before the loading check and therefore stays on screen while the
  // blocks are replaced by the spinner.
  ui::WidgetList children{vgap(8), sharingTabs(*this), vgap(14)};
  // Message and error are independent and can both show. Each note brings its own gap, so an
  // absent one leaves no space.
  if (_overview->message) {
    children.push_back(noteBox(*_overview->message, sharing_colors::green, "sharing-message"));
    children.push_back(vgap(10));
  }
  if (_overview->error) {
    children.push_back(noteBox(*_overview->error, sharing_colors::red, "sharing-error"));
    children.push_back(vgap(10));
  }
  if (_overview->loading) {
    children.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 48}),
         .child = ui::CircularProgressIndicator::create({.key = sharingKey("sharing-loading"), .color = KorvelPalette::accent})}));
  } else {
    // The same flag highlights a tab in sharingTabs(), so strip and content cannot disagree.
    // Neither section is built while loading.
    ui::WidgetList blocks = _overview->incoming ? incomingSection(*this) : outgoingSection(*this);
    // Moved in one by one, so each block is an entry of the list itself and not part of one tall
    // child.
    for (ui::WidgetPtr& block : blocks) children.push_back(std::move(block));
  }
  // The refresh callback holds the state weakly; a shared pointer would keep the state alive for
  // as long as the callback exists.
  std::weak_ptr<SharingPageState> weak = self();
  return buildRefreshListPage(context, {.pageKey = "sharing-page",
                                        .backKey = "sharing-back",
                                        .listKey = "sharing-list",
                                        .title = texts.tr("share_nav_title"),
                                        .onRefresh =
                                            [weak]() -> toolkit::async::Future<void> {
                                              std::shared_ptr<SharingPageState> me = weak.lock();
                                              // A pull that arrives after the page is gone gets a
                                              // finished future, so the caller has nothing left to
                                              // wait for.
                                              if (!me || !me->mounted()) return toolkit::async::makeReadyFuture();
                                              return me->reload();
                                            },
                                        .children = std::move(children)});
}

}  // namespace detail

}  // namespace korvel::app
