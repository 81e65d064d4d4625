#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"

#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

WidgetPtr AlertDialog::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const ColorScheme& s = theme.colorScheme;
  WidgetList column;
  if (props.icon) {
    column.push_back(Center::create({.child = DefaultTextStyle::merge(
                                         {.style = TextStyle{.color = s.secondary}, .child = props.icon})}));
    column.push_back(SizedBox::create({.height = 16}));
  }
  if (props.title) {
    // The title names the dialog's route for readers.
    column.push_back(Semantics::create(
        {.header = true, .namesRoute = true,
         .child = DefaultTextStyle::merge(
             {.style = theme.textTheme.headlineSmall.withColor(s.onSurface), .child = props.title})}));
  }
  if (props.content) {
    if (!column.empty()) column.push_back(SizedBox::create({.height = 16}));
    column.push_back(DefaultTextStyle::merge(
        {.style = theme.textTheme.bodyMedium.withColor(s.onSurfaceVariant), .child = props.content}));
  }
  if (!props.actions.empty()) {
    if (!column.empty()) column.push_back(SizedBox::create({.height = 24}));
    WidgetList row;
    for (size_t i = 0; i < props.actions.size(); ++i) {
      if (i > 0) row.push_back(SizedBox::create({.width = 8}));
      row.push_back(props.actions[i]);
    }
    column.push_back(Row::create({.mainAxisAlignment = MainAxisAlignment::end, .children = row}));
  }
  return Padding::create({
      .padding = EdgeInsets::symmetric({.horizontal = 40, .vertical = 24}),
      .child = Center::create({.child = ConstrainedBox::create({
          .constraints = BoxConstraints{.minWidth = 280, .maxWidth = 560},
          // A route of its own whose title, text and actions are separate nodes.
          .child = Semantics::create({.container = true, .explicitChildNodes = true, .scopesRoute = true,
                                      .child = Container::create({
              .padding = EdgeInsets::all(24),
              .decoration = BoxDecoration{.color = props.backgroundColor.value_or(s.surfaceContainerHigh),
                                          .borderRadius = BorderRadius::circular(28),
                                          .boxShadow = {BoxShadow{.color = s.shadow.withOpacity(0.25),
                                                                  .offset = Offset(0, 4), .blurRadius = 16}}},
              .child = Column::create({.mainAxisSize = MainAxisSize::min,
                                       .crossAxisAlignment = CrossAxisAlignment::stretch,
                                       .children = column}),
          })}),
      })}),
  });
}

}  // namespace korvel::toolkit::ui
