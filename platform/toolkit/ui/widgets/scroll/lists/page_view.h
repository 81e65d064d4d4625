#pragma once

// PageView: full-size pages side by side that a swipe turns one at a time.
//
//   PageView::create({.controller = pages, .onPageChanged = [&](int page) { dot = page; },
//                     .children = {intro, details, done}})
//   pages->animateTo(2 * pageWidth, 300ms, Curves::easeOut);   // or jumpTo
//
// Each page is as large as the view along the scroll axis. On release (PageScrollPhysics)
// the view slides to the nearest page, or to the next page in the direction of a fling.
// onPageChanged reports the page nearest to the offset whenever it changes.

#include <functional>
#include <memory>

#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

class PageScrollPhysics final : public ScrollPhysics {
 public:
  std::shared_ptr<const Simulation> createBallisticSimulation(const ScrollMetrics& metrics,
                                                              double velocity) const override;
  // How long the slide onto a page takes.
  double slideSeconds = 0.25;
};

struct PageViewProps {
  KeyRef key;
  Axis scrollDirection = Axis::horizontal;
  std::shared_ptr<ScrollController> controller;
  // PageScrollPhysics when unset.
  std::shared_ptr<const ScrollPhysics> physics;
  std::function<void(int page)> onPageChanged;
  WidgetList children;
};

class PageView final : public PropsWidget<PageView, StatefulWidget, PageViewProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
  // The page nearest to the metrics' offset.
  static int pageOf(const ScrollMetrics& metrics);
};

}  // namespace korvel::toolkit::ui
