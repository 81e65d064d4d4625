#include "platform/toolkit/ui/material/stepper.h"

#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/control_states.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

namespace {

WidgetPtr stepCircle(const ThemeData& theme, const Step& step, int index, bool current) {
  const ColorScheme& s = theme.colorScheme;
  const bool lit = current || step.isActive || step.state == StepState::complete;
  Color bg = lit ? s.primary : s.onSurface.withOpacity(0.38);
  if (step.state == StepState::error) bg = s.error;
  const Color fg = step.state == StepState::error ? s.onError : s.onPrimary;
  WidgetPtr mark;
  if (step.state == StepState::complete) {
    mark = Icon::create({.icon = Icons::check, .size = 16, .color = fg});
  } else {
    mark = Text::create({.data = step.state == StepState::error ? "!" : std::to_string(index + 1),
                         .style = theme.textTheme.labelMedium.withColor(fg), .textScaleFactor = 1.0});
  }
  return Container::create({.alignment = Alignment::center,
                            .decoration = BoxDecoration{.color = bg, .shape = BoxShape::circle},
                            .width = 24, .height = 24, .child = mark});
}

}  // namespace

WidgetPtr Stepper::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const ColorScheme s = theme.colorScheme;
  WidgetList column;
  const int count = int(props.steps.size());
  for (int i = 0; i < count; ++i) {
    const Step& step = props.steps[size_t(i)];
    const bool current = i == props.currentStep;
    const bool disabled = step.state == StepState::disabled;
    const double textOpacity = disabled ? 0.38 : 1.0;
    WidgetList texts;
    if (step.title) {
      texts.push_back(DefaultTextStyle::merge(
          {.style = theme.textTheme.titleSmall.withColor(
               (step.state == StepState::error ? s.error : s.onSurface).withOpacity(textOpacity)),
           .child = step.title}));
    }
    if (step.subtitle) {
      texts.push_back(DefaultTextStyle::merge(
          {.style = theme.textTheme.bodySmall.withColor(s.onSurfaceVariant.withOpacity(textOpacity)),
           .child = step.subtitle}));
    }
    WidgetPtr header = Row::create({.children = {
        stepCircle(theme, step, i, current),
        SizedBox::create({.width = 12}),
        Expanded::create({.child = Column::create({.mainAxisSize = MainAxisSize::min,
                                                   .crossAxisAlignment = CrossAxisAlignment::start,
                                                   .children = texts})}),
    }});
    std::function<void()> onTap;
    if (props.onStepTapped && !disabled) onTap = [cb = props.onStepTapped, i] { cb(i); };
    column.push_back(InteractiveControl::create({
        .onPressed = onTap,
        .builder = [header, s](BuildContext&, const ControlStates& st) -> WidgetPtr {
          return Container::create({.padding = EdgeInsets::symmetric({.horizontal = 24, .vertical = 12}),
                                    .color = st.overlay(Color(0x00000000), s.onSurface), .child = header});
        },
    }));
    // The body: a line down from the circle to the next step, and the current step's content.
    WidgetList body;
    if (current) {
      if (step.content) body.push_back(step.content);
      WidgetList buttons;
      if (props.onStepContinue) {
        buttons.push_back(FilledButton::create({.onPressed = props.onStepContinue,
                                                .child = Text::create({.data = props.continueLabel})}));
        buttons.push_back(SizedBox::create({.width = 8}));
      }
      if (props.onStepCancel) {
        buttons.push_back(TextButton::create({.onPressed = props.onStepCancel,
                                              .child = Text::create({.data = props.cancelLabel})}));
      }
      if (!buttons.empty()) {
        body.push_back(SizedBox::create({.height = 16}));
        body.push_back(Row::create({.children = buttons}));
      }
    }
    const bool last = i == count - 1;
    if (body.empty() && last) continue;
    column.push_back(Container::create({
        .padding = EdgeInsets::only({.left = 24, .right = 24, .bottom = 8}),
        .decoration = last ? std::optional<BoxDecoration>()
                           : BoxDecoration{.border = Border{.left = BorderSide{.color = s.outlineVariant}}},
        .constraints = BoxConstraints{.minHeight = 24},
        .margin = EdgeInsetsDirectional::only({.start = 36}),
        .child = Column::create({.mainAxisSize = MainAxisSize::min, .crossAxisAlignment = CrossAxisAlignment::start,
                                 .children = body}),
    }));
  }
  return Column::create({.mainAxisSize = MainAxisSize::min, .crossAxisAlignment = CrossAxisAlignment::stretch,
                         .children = column});
}

}  // namespace korvel::toolkit::ui
