#pragma once

// Widgets and helpers shared by the focus tests: focusable 50 x 50 boxes that count their
// activations, laid out in rows, on a WidgetTester.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/focus/actions.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui::focus_testing {

using Counts = std::map<std::string, int>;

// A focusable box named `label` whose activation adds one to (*counts)[label].
inline WidgetPtr focusBox(const std::string& label, std::shared_ptr<Counts> counts = nullptr, bool autofocus = false) {
  return Actions::create(
      {.actions = {CallbackAction<ActivateIntent>::make([counts, label](const ActivateIntent&) {
         if (counts) ++(*counts)[label];
       })},
       .child = Focus::create(
           {.autofocus = autofocus, .debugLabel = label, .child = SizedBox::create({.width = 50, .height = 50})})});
}

// Rows of boxes labelled "r<row>c<col>", top-aligned at the top-left of the view.
inline WidgetPtr grid(int rows, int cols, std::shared_ptr<Counts> counts = nullptr) {
  WidgetList rowWidgets;
  for (int r = 0; r < rows; ++r) {
    WidgetList cells;
    for (int c = 0; c < cols; ++c) {
      cells.push_back(focusBox("r" + std::to_string(r) + "c" + std::to_string(c), counts));
    }
    rowWidgets.push_back(Row::create({.mainAxisSize = MainAxisSize::min, .children = std::move(cells)}));
  }
  return Column::create({.mainAxisSize = MainAxisSize::min,
                         .crossAxisAlignment = CrossAxisAlignment::start,
                         .children = std::move(rowWidgets)});
}

inline FocusManager& focusOf(WidgetTester& tester) { return tester.binding().service<FocusManager>(); }

// The label of the node with the primary focus ("" without one).
inline std::string focused(WidgetTester& tester) {
  FocusNode* node = focusOf(tester).primaryFocus();
  return node != nullptr ? node->debugLabel() : "";
}

// The node labelled `label` in the focus tree (null when none).
inline FocusNode* nodeNamed(WidgetTester& tester, const std::string& label) {
  for (FocusNode* n : focusOf(tester).rootScope().descendants()) {
    if (n->debugLabel() == label) return n;
  }
  return nullptr;
}

}  // namespace korvel::toolkit::ui::focus_testing
