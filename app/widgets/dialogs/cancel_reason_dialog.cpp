/*
 * Asks for the reason of a cancellation and closes with that reason, the typed comment and two
 * flags, or with nothing. Pressing a reason row stores it through setState, and the rebuild that
 * follows marks the row, adds the retention box and enables the confirm button. Confirm, help and
 * check all close through closeWith and differ only in the flags, so a returned choice always
 * carries a reason. The comment stays in a controller owned by the state and is read at the press,
 * while the keep button pops an empty result that reaches the caller as none.
 */
#include "app/widgets/dialogs/cancel_reason_dialog.h"

#include <any>
#include <limits>
#include <memory>
#include <utility>

#include "app/services/checkout/cancel/comment_byte_limit.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Shared by the row's tint, the ring and the dot, so that the three change together.
constexpr auto kMarkDuration = std::chrono::milliseconds(150);

// Takes the string by value, so both the constant names and the row keys made on the fly can be
// passed and moved on into the key.
ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Holds what must survive a rebuild: the comment's controller and the chosen reason. Texts, labels
// and keys are read from the widget again in each build.
class CancelReasonDialogState final : public ui::State<CancelReasonDialog> {
 public:
  // The controller is created by this state, so it is released here, before the base class
  // finishes. Close actions share ownership of it, so the object itself lasts as long as one of
  // them is held.
  void dispose() override {
    _comment->dispose();
    State::dispose();
  }

  // Splits the card into a scrolling part, collected in content, and the fixed buttons below it.
  // Both depend on the chosen reason, so a press on a row rebuilds the whole card.
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const CancelReasonDialogProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);

    ui::WidgetList content{
        ui::Text::create({.data = p.title,
                          .style = style(20, KorvelPalette::white, ui::FontWeight::w700),
                          .textAlign = ui::TextAlign::center}),
        ui::SizedBox::create({.height = 8}),
        ui::Text::create({.data = p.body, .style = style(14, KorvelPalette::muted), .textAlign = ui::TextAlign::center}),
        ui::SizedBox::create({.height = 18}),
        ui::Text::create({.data = texts.tr("recurring_cancel_reason_title"),
                          .style = style(15, KorvelPalette::white, ui::FontWeight::w600)}),
        ui::SizedBox::create({.height = 8}),
    };
    // The rows appear in the order of the list, which thus also sets the order on the screen.
    for (std::string_view reason : kCancelReasons) content.push_back(reasonRow(texts, reason));
    content.push_back(ui::SizedBox::create({.height = 10}));
    // The same controller is passed in each build, so choosing a reason does not lose the text.
    // The field starts three lines high, grows to five and then scrolls within itself; the enter
    // key adds a line and does not submit.
    content.push_back(ui::TextField::create(
        {.key = keyOf(CancelReasonDialog::kCommentKey),
         .controller = _comment,
         .decoration = ui::InputDecoration{.hintText = texts.tr("recurring_cancel_reason_comment_hint"),
                                           .fillColor = KorvelPalette::base},
         .style = style(14, KorvelPalette::white),
         .minLines = 3,
         .maxLines = 5,
         .keyboardType = ui::TextInputType::multiline,
         .textInputAction = ui::TextInputAction::newline,
         .inputFormatters = {std::make_shared<detail::Utf8LengthLimit>()}}));
    // Comes last in the scrolling part and only after a reason is chosen. It is worked out anew in
    // each build, so switching to another reason replaces the offer.
    if (_reason) {
      content.push_back(ui::SizedBox::create({.height = 12}));
      content.push_back(retentionOffer(context, texts, *_reason));
    }

    // Only the upper part scrolls, so the buttons stay in view. Flexible lets short content keep
    // its own height and limits long content to what the buttons leave. With 600 available, the
    // buttons take at least 48 + 6 + 44 and 20 of padding, 118 in all, so the upper part gets at
    // most 482 and scrolls beyond that.
    ui::WidgetPtr card = ui::Container::create(
        {.decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
         .child = ui::Column::create(
             {.mainAxisSize = ui::MainAxisSize::min,
              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {ui::Flexible::create(
                               {.child = ui::SingleChildScrollView::create(
                                    {.child = ui::Padding::create(
                                         {.padding = ui::EdgeInsets::fromLTRB(20, 24, 20, 8),
                                          .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                       .children = std::move(content)})})})}),
                           ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 12),
                                                .child = buttons(context, texts)})}})});
    // Center loosens the constraints so that the card can be smaller than the screen. The padding
    // lies outside the width limit, so on a narrow screen the card is the screen width less 48,
    // and on a wide one it stops at kMaxWidth.
    return ui::Center::create(
        {.child = ui::Padding::create(
             {.padding = ui::EdgeInsets::all(24),
              .child = ui::ConstrainedBox::create(
                  {.constraints = ui::BoxConstraints{.maxWidth = CancelReasonDialog::kMaxWidth}, .child = std::move(card)})})});
  }

 private:
  // Draws one reason as a radio button: a ring, a dot inside it and the label. The row keeps no
  // state of its own; its look follows entirely from comparing its reason with the chosen one, so
  // at most one of several different reasons is marked.
  ui::WidgetPtr reasonRow(const toolkit::l10n::Localizations& texts, std::string_view reason) {
    const bool selected = _reason && *_reason == reason;
    const ui::Color mark = selected ? KorvelPalette::accent : KorvelPalette::muted;
    const std::string label = texts.tr(cancelReasonLabelKey(reason));
    // The press callback must not keep the state alive after the dialog is gone, so it holds a
    // weak pointer. shared_from_this gives the base type, hence the cast.
    std::weak_ptr<CancelReasonDialogState> weak = std::static_pointer_cast<CancelReasonDialogState>(shared_from_this());
    // An unselected row uses the accent colour at opacity 0 instead of no colour, so the animation
    // fades within one hue. The dot does the same and also changes size, from 0 to 10 inside the
    // ring of 20, so it grows and fades in at once.
    ui::WidgetPtr row = ui::AnimatedContainer::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 10})),
         .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accent.withOpacity(0.14)
                                                           : KorvelPalette::accent.withOpacity(0),
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
         .duration = kMarkDuration,
         .child = ui::Row::create(
             {.children = {
                  ui::AnimatedContainer::create(
                      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                       .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = mark, .width = 2}),
                                                       .shape = ui::BoxShape::circle},
                       .width = 20,
                       .height = 20,
                       .duration = kMarkDuration,
                       .child = ui::AnimatedContainer::create(
                           {.decoration = ui::BoxDecoration{.color = selected ? mark : mark.withOpacity(0),
                                                            .shape = ui::BoxShape::circle},
                            .width = selected ? 10.0 : 0.0,
                            .height = selected ? 10.0 : 0.0,
                            .duration = kMarkDuration})}),
                  ui::SizedBox::create({.width = 12}),
                  ui::Expanded::create({.child = ui::Text::create(
                                            {.data = label,
                                             .style = style(14, selected ? KorvelPalette::white : KorvelPalette::caption,
                                                            selected ? ui::FontWeight::w700 : ui::FontWeight::w400)})}),
              }})});
    // The selection is otherwise shown only by colour, weight and the dot, so it is also stated
    // here for assistive technology, together with the label. The key is on this outer node, which
    // makes the whole row the thing to look up.
    return ui::Semantics::create(
        {.key = keyOf(cancelReasonRowKey(reason)),
         .container = true,
         .label = label,
         .selected = selected,
         .checked = selected,
         .child = pressable({.onPressed =
                                 [weak, reason = std::string(reason)] {
                                   // Does nothing once the dialog has left the tree. The closure
                                   // owns a copy of the reason as a string and does not rely on
                                   // the view passed in. Pressing the chosen row again stores the
                                   // same reason: a choice can be changed but not taken back.
                                   if (auto self = weak.lock(); self && self->mounted()) {
                                     // Assigned inside setState because the confirm button and the
                                     // retention box change only through the rebuild it requests.
                                     self->setState([&] { self->_reason = reason; });
                                   }
                                 },
                             .ringRadius = 12},
                            std::move(row))});
  }

  // Called only with a reason chosen. The text and the presence of the check button come from
  // retentionOfferFor, which weighs the reason together with the caller's noRecentFailures.
  ui::WidgetPtr retentionOffer(ui::BuildContext& context, const toolkit::l10n::Localizations& texts,
                               const std::string& reason) {
    const RetentionOffer offer = retentionOfferFor(reason, widget().props.noRecentFailures);
    ui::WidgetList rows{
        ui::Text::create({.data = texts.tr(offer.textKey), .style = style(14, KorvelPalette::white)}),
        ui::SizedBox::create({.height = 8}),
    };
    ui::WidgetList actions;
    // The help button is present for every reason, while the check button is added before it only
    // when the offer calls for it.
    if (offer.check) {
      // The last two arguments are help and check, in that order: this button returns false and
      // true, the help button true and false, and the confirm button false for both. The caller
      // has to look at the flags before it takes a returned choice as a confirmed cancellation.
      actions.push_back(offerButton(CancelReasonDialog::kCheckKey, texts.tr("cancel_offer_check_connection"),
                                    closeWith(context, reason, false, true)));
    }
    actions.push_back(offerButton(CancelReasonDialog::kHelpKey, texts.tr("cancel_offer_help"),
                                  closeWith(context, reason, true, false)));
    rows.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 4, .children = std::move(actions)}));
    // Aligned to the start and not stretched, unlike the other columns here, so the contents keep
    // their own width within the box.
    return ui::Container::create(
        {.key = keyOf(CancelReasonDialog::kOfferKey),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.10),
                                         .border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.35)}),
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                      .children = std::move(rows)})});
  }

  // Static, since it uses nothing of the state. The ring radius and the button's corner radius are
  // both 10 and should change together, or the focus ring no longer follows the outline.
  static ui::WidgetPtr offerButton(const char* key, std::string label, std::function<void()> onPressed) {
    return TvFocusRing::create(
        {.borderRadius = 10,
         .child = ui::OutlinedButton::create(
             {.key = keyOf(key),
              .onPressed = std::move(onPressed),
              .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::caption,
                                       .borderColor = KorvelPalette::accent.withOpacity(0.6),
                                       .cornerRadius = 10},
              .child = ui::Text::create({.data = std::move(label), .style = style(13, KorvelPalette::caption, ui::FontWeight::w600)})})});
  }

  // Builds the fixed lower part: confirm on top, keep beneath it. It is rebuilt with every change
  // of reason, which is how the confirm action gets the current one.
  ui::WidgetPtr buttons(ui::BuildContext& context, const toolkit::l10n::Localizations& texts) {
    const CancelReasonDialogProps& p = widget().props;
    // Stays empty until a reason is chosen, and an empty callback is what disables the button; no
    // separate flag is passed to it.
    std::function<void()> confirm;
    if (_reason) confirm = closeWith(context, *_reason, false, false);
    // Read before confirm is moved into the button, because the content of a moved-from
    // std::function is unspecified. It drives the opacity, so the faded look and the disabled
    // press come from the same test.
    const bool enabled = static_cast<bool>(confirm);
    ui::WidgetPtr confirmButton = TvFocusRing::create(
        {.borderRadius = 14,
         .child = ui::SizedBox::create(
             {.width = std::numeric_limits<double>::infinity(),
              .child = ui::Opacity::create(
                  {.opacity = enabled ? 1.0 : 0.45,
                   .child = ui::FilledButton::create(
                       {.key = keyOf(p.confirmKey),
                        .onPressed = std::move(confirm),
                        .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::danger,
                                                 .foregroundColor = KorvelPalette::white,
                                                 .cornerRadius = 14,
                                                 .minWidth = 0,
                                                 .minHeight = 48},
                        .child = ui::FittedBox::create(
                            {.fit = ui::BoxFit::scaleDown,
                             .child = ui::Text::create({.data = upperCased(p.confirmLabel, texts.languageCode()),
                                                        .style = style(15, KorvelPalette::white, ui::FontWeight::w700),
                                                        .softWrap = false,
                                                        .maxLines = 1})})})})})});
    // Keeping pops an empty std::any, which the caller receives as none, just like a dismissal.
    // The chosen reason and the comment are dropped.
    ui::NavigatorState* navigator = &ui::Navigator::of(context);
    ui::WidgetPtr keepButton = TvFocusRing::create(
        {.borderRadius = 14,
         .child = ui::SizedBox::create(
             {.width = std::numeric_limits<double>::infinity(),
              .child = ui::TextButton::create(
                  {.key = keyOf(CancelReasonDialog::kKeepKey),
                   .onPressed = [navigator] { navigator->pop(std::any()); },
                   .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::caption, .cornerRadius = 14, .minHeight = 44},
                   .child = ui::Text::create({.data = p.keepLabel,
                                              .style = style(15, KorvelPalette::caption, ui::FontWeight::w600),
                                              .textAlign = ui::TextAlign::center})})})});
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = {std::move(confirmButton), ui::SizedBox::create({.height = 6}),
                                            std::move(keepButton)}});
  }

  // Closes the dialog with the choice; the comment is read when the button is pressed.
  std::function<void()> closeWith(ui::BuildContext& context, std::string reason, bool help, bool check) {
    // The navigator is looked up while building, so the action needs neither the context nor this
    // state when it runs; it shares the controller for the same reason.
    ui::NavigatorState* navigator = &ui::Navigator::of(context);
    std::shared_ptr<ui::TextEditingController> comment = _comment;
    return [navigator, comment, reason = std::move(reason), help, check] {
      // Typing does not rebuild the dialog, so the text has to be fetched here. If a user picks a
      // reason and then writes a comment, the action was built while the field was still empty,
      // yet it returns the full comment. The reason, by contrast, is the one fixed at the last
      // build.
      navigator->pop(std::any(CancelReasonChoice::make(reason, comment->text(), help, check)));
    };
  }

  // Created once with the state and used by every build, so the text and the cursor outlive
  // rebuilds.
  std::shared_ptr<ui::TextEditingController> _comment = std::make_shared<ui::TextEditingController>();
  // Empty until the first press on a row, after that only replaced. Being empty is what hides the
  // retention box and disables the confirm button.
  std::optional<std::string> _reason;
};

}  // namespace

// The state must be owned by a shared_ptr, because reasonRow calls shared_from_this.
std::shared_ptr<ui::StateBase> CancelReasonDialog::createState() const {
  return std::make_shared<CancelReasonDialogState>();
}

toolkit::async::Future<std::optional<CancelReasonChoice>> showCancelReasonDialog(ui::BuildContext& context,
                                                                                 CancelReasonDialogProps props) {
  // The props are moved into the builder once and copied into the dialog on each run, so a
  // repeated build still has them complete.
  toolkit::async::Future<std::any> closed = ui::showDialog(
      context, {.builder = [props = std::move(props)](ui::BuildContext&) { return CancelReasonDialog::create(props); }});
  // The type asked for here has to match the one closeWith puts into the std::any. The empty value
  // popped by the keep button holds no such type and becomes none.
  return closed.then([](const std::any& value) { return ui::routeResultAs<CancelReasonChoice>(value); });
}

}  // namespace korvel::app
