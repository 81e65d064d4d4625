/*
 * Builds the dialog's widget tree from its props and texts, and shows it as a route with a typed
 * result. The widget by itself calls the caller's actions directly and does not close on them. The
 * show function adds the closing: it wraps each action so that a press stores the action in a
 * shared slot and pops the route, and the route's completion then runs the stored action and hands
 * the result to the caller.
 */
#include "app/widgets/free/notifications_required/free_notifications_required_dialog.h"

#include <limits>
#include <memory>

#include "app/widgets/app_icons.h"
#include "app/widgets/free/notifications_required/free_notifications_required_texts.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/service_status_colors.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Fill and border come from one colour, at 8% and 55% opacity, so a caller changes the whole frame
// by passing another colour. The badge, the status rows and their chips all use it.
ui::BoxDecoration framed(ui::Color border, double radius) {
  return ui::BoxDecoration{.color = border.withOpacity(0.08),
                           .border = ui::Border::all(ui::BorderSide{.color = border.withOpacity(0.55), .width = 1}),
                           .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(radius))};
}

// The chip's key is derived from its row's, so the push row's chip is
// "free-notif-dialog-push-chip". Row keys must differ for the chips' keys to differ.
ui::WidgetPtr statusChip(const std::string& rowKey, const std::string& text, ui::Color color) {
  return ui::Container::create({
      .key = keyOf(rowKey + "-chip"),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4})),
      .decoration = framed(color, 8),
      .child = freeText(text, 11, color, ui::FontWeight::w700),
  });
}

ui::WidgetPtr statusRow(const std::string& rowKey, ui::IconData icon, const std::string& title,
                        const std::string& description, bool active, const FreeNotificationsRequiredTexts& texts) {
  // This one choice colours the frame, the icon and the chip, and the same flag picks the chip's
  // wording below, so colour and text cannot disagree.
  const ui::Color color = active ? ServiceStatusColors::active : ServiceStatusColors::suspended;
  return ui::Container::create({
      .key = keyOf(rowKey),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
      .decoration = framed(color, 12),
      .child = ui::Row::create({.children = {
                                    ui::Icon::create({.icon = icon, .size = 22, .color = color}),
                                    ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Column::create({
                                        .mainAxisSize = ui::MainAxisSize::min,
                                        .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                        .children = {freeText(title, 14, KorvelPalette::white, ui::FontWeight::w700),
                                                     ui::SizedBox::create({.height = 2}),
                                                     freeText(description, 12, KorvelPalette::muted)},
                                    })}),
                                    ui::SizedBox::create({.width = 8}),
                                    statusChip(rowKey, active ? texts.chipEnabled : texts.chipDisabled, color),
                                }}),
  });
}

}  // namespace

// Reads everything it shows from the props and the current locale and keeps no state, so a changed
// channel or language appears only through a new build.
ui::WidgetPtr FreeNotificationsRequiredDialog::build(ui::BuildContext& context) const {
  const FreeNotificationsRequiredTexts texts = freeNotificationsRequiredTexts(
      ui::Localizations::of(context).languageCode(), freeNotificationsSharedPrice(props.upsell));
  // The badge is flexible, and so is the text inside it, so a long condition gives way to the
  // close button instead of pushing it out of the row. The close button pops false without going
  // through the props; in the shown dialog no action is stored then, so none runs. Its handler
  // holds the build context by reference, which must still be alive when the button is pressed.
  ui::WidgetPtr header = ui::Row::create({.children = {
      ui::Flexible::create({.child = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 6})),
          .decoration = framed(KorvelPalette::caption, 10),
          .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .children = {ui::Icon::create({.icon = AppIcons::notificationsActive,
                                                                   .size = 16,
                                                                   .color = KorvelPalette::caption}),
                                                 ui::SizedBox::create({.width = 6}),
                                                 ui::Flexible::create({.child = freeText(texts.badge, 11, KorvelPalette::caption,
                                                                                         ui::FontWeight::w700)})}}),
      })}),
      ui::SizedBox::create({.width = 8}),
      ui::IconButton::create({.key = keyOf(kCloseKey),
                              .icon = ui::Icons::close,
                              .onPressed = [&context] { ui::Navigator::of(context).pop(std::any(false)); },
                              .iconSize = 20,
                              .color = KorvelPalette::muted}),
  }});
  // The column stretches its children, which gives the rows and the two main buttons the full
  // width; the Align around the personal button lets that one keep its own width in the centre.
  // The three callbacks are passed on unchanged, so whether a press closes the dialog is decided
  // by whoever filled the props.
  ui::WidgetPtr content = ui::Column::create({
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {
          std::move(header),
          ui::SizedBox::create({.height = 14}),
          freeText(texts.title, 20, KorvelPalette::white, ui::FontWeight::w700),
          ui::SizedBox::create({.height = 8}),
          freeText(texts.body, 13, KorvelPalette::muted),
          ui::SizedBox::create({.height = 14}),
          statusRow(kPushRowKey, AppIcons::bell, texts.pushTitle, texts.pushDescription, props.pushEnabled, texts),
          ui::SizedBox::create({.height = 10}),
          statusRow(kEmailRowKey, AppIcons::markEmailRead, texts.emailTitle, texts.emailDescription, props.emailEnabled,
                    texts),
          ui::SizedBox::create({.height = 16}),
          FreePrimaryAction::create({.key = keyOf(kEnableKey),
                                     .label = texts.enableButton,
                                     .onPressed = props.onEnable,
                                     .color = KorvelPalette::accentFace,
                                     .icon = AppIcons::checkCircle,
                                     .compact = true}),
          ui::SizedBox::create({.height = 10}),
          FreeOutlineAction::create({.key = keyOf(kSharedKey),
                                     .label = texts.sharedButton,
                                     .onPressed = props.onShared,
                                     .color = KorvelPalette::white,
                                     .compact = true}),
          ui::SizedBox::create({.height = 6}),
          ui::Align::create({.alignment = ui::AlignmentDirectional::center,
                             .child = ui::TextButton::create({.key = keyOf(kPersonalKey),
                                                              .onPressed = props.onPersonal,
                                                              .style = {.foregroundColor = KorvelPalette::caption},
                                                              .child = ui::Text::create({.data = texts.personalButton,
                                                                                         .textAlign = ui::TextAlign::center})})}),
      },
  });
  // The width limit includes the margin: of 460, the 16 on each side leaves a surface of at most
  // 428, and the scroll view's padding of 20 leaves 388 for the content. The height has no limit
  // of its own, so the space given by the parent decides when the content scrolls.
  return ui::ConstrainedBox::create({
      .key = keyOf(kKey),
      .constraints = ui::BoxConstraints(0, kMaxWidth, 0, std::numeric_limits<double>::infinity()),
      .child = ui::Container::create({
          .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
          .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
          .child = ui::SingleChildScrollView::create({
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(20)),
              .child = std::move(content),
          }),
      }),
  });
}

toolkit::async::Future<std::optional<bool>> showFreeNotificationsRequiredDialog(
    ui::BuildContext& context, FreeNotificationsRequiredDialogProps props) {
  // The chosen action runs once the dialog is gone.
  auto chosen = std::make_shared<std::function<void()>>();
  // The builder runs after this function may have returned, and may run again, so it owns a copy
  // of the props. The slot is shared through a pointer because the handlers write it and the
  // completion callback further down reads it.
  toolkit::async::Future<std::any> closed = ui::showDialog(
      context, {.builder = [props, chosen](ui::BuildContext& dialog) -> ui::WidgetPtr {
        // Makes a button handler that only remembers `action` and closes the dialog with `result`.
        // An empty action is allowed: the button still closes the dialog, and nothing runs
        // afterwards.
        auto closeThen = [&dialog, chosen](bool result, std::function<void()> action) -> std::function<void()> {
          return [&dialog, chosen, result, action] {
            *chosen = action;
            // The pop has to come after the action is stored, since closing the route is what
            // leads to the slot being read.
            ui::Navigator::of(dialog).pop(std::any(result));
          };
        };
        // A fresh copy is wrapped on each build, so `props` keeps the caller's own actions and a
        // rebuild does not wrap a wrapper.
        FreeNotificationsRequiredDialogProps shown = props;
        // Enabling is the one choice that gives true. Shared and personal give false just as the
        // close button does, so the result alone does not tell those apart; the action that runs
        // does.
        shown.onEnable = closeThen(true, props.onEnable);
        shown.onShared = closeThen(false, props.onShared);
        shown.onPersonal = closeThen(false, props.onPersonal);
        return ui::Center::create({.child = FreeNotificationsRequiredDialog::create(std::move(shown))});
      }});
  // The caller gets this second future and not the route's own, so that its result can be held
  // back until the chosen action has been called.
  toolkit::async::Completer<std::optional<bool>> done;
  toolkit::async::Future<std::optional<bool>> result = done.future();
  // Runs once the route has completed, however it was closed. For a press on enable the slot holds
  // `onEnable` and the route's result is true: the action is called, then the caller's future
  // completes with true.
  closed.onComplete([chosen, done](const toolkit::async::Future<std::any>& popped) mutable {
    std::optional<bool> value;
    // The result is read only when the route did not fail; after an error the value stays empty,
    // and the caller still gets an answer instead of an exception.
    if (!popped.hasError()) value = ui::routeResultAs<bool>(popped.value());
    // The slot is empty when no action button was pressed, and calling an empty function would
    // throw. The action is called before the result is completed, so it must return for the caller
    // to go on; work it merely starts may still be under way then.
    if (*chosen) (*chosen)();
    done.complete(value);
  });
  return result;
}

}  // namespace korvel::app
