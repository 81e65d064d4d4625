/*
 * Builds the card's widget tree and runs its copy button. The state keeps one text controller that
 * holds the command: build puts it in a read-only field, and didUpdateWidget refreshes it when the
 * parent hands in another command. Build works from the inside out, making the command box and the
 * row under it first and then giving both, as one body, to the shared card frame. A press of the
 * copy button reaches _copy through a weak reference, and _copy reads the props that are current
 * at that moment.
 */
#include "app/widgets/update/linux_ready_card.h"

#include <memory>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/update/update_card_shell.h"
#include "app/widgets/update/update_pill.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

// The package ("inventory") glyph of the icon font.
const ui::IconData kPackageIcon{0xe1a1};

// The key's type is std::string, not const char*, because the tests look widgets up with keys made
// from the same type and text.
ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Sets the font family in one place, so that the prompt, the command and the line below share it;
// callers vary color, size and weight.
ui::TextStyle cardStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

class LinuxReadyCardState final : public ui::State<LinuxReadyCard> {
 public:
  // Made once for the life of the state, so rebuilds reuse the same controller instead of starting
  // a new one.
  void initState() override { _command = std::make_shared<ui::TextEditingController>(widget().props.command); }
  void didUpdateWidget(const LinuxReadyCard& old) override {
    // The comparison leaves the controller alone when the parent rebuilds the card with the same
    // command.
    if (old.props.command != widget().props.command) _command->setText(widget().props.command);
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const LinuxReadyCardProps& p = widget().props;
    // The press handler is stored in the tree this state builds. A strong pointer there could keep
    // the state alive through its own tree; with a weak one, a press after the state is gone does
    // nothing.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const std::string tooltip = texts.tr("update_linux_copy");
    ui::WidgetPtr copy = copyButton(tooltip, [weak] {
      if (auto self = std::static_pointer_cast<LinuxReadyCardState>(weak.lock())) self->_copy();
    });
    // The right padding is smaller because the copy button brings space of its own: a 16 icon
    // centered in 32 leaves 8 on each side, and 8 + 4 equals the 12 on the left.
    ui::WidgetPtr commandBox = ui::Container::create(
        {.padding = ui::EdgeInsets::only({.left = 12, .right = 4}),
         .decoration = ui::BoxDecoration{.color = ui::Color(0xFF0B1322),
                                         .border = ui::Border::all({.color = SettingsColors::outline}),
                                         .borderRadius = ui::BorderRadius::circular(10)},
         .child = ui::Row::create(
             {.children = {ui::Text::create({.data = "$ ", .style = cardStyle(SettingsColors::green, 13, ui::FontWeight::w700)}),
                           ui::Expanded::create({.child = ui::TextField::create(
                                                     {.key = keyOf("update-linux-command"),
                                                      .controller = _command,
                                                      .decoration = ui::InputDecoration{.border = ui::InputBorderKind::none,
                                                                                        .contentPadding = ui::EdgeInsets::symmetric({.vertical = 8})},
                                                      .style = cardStyle(KorvelPalette::white, 13),
                                                      .readOnly = true})}),
                           std::move(copy)}})});
    // Expanded gives the text the width that the pill leaves over, or the whole row when there is
    // no pill.
    ui::WidgetList after{ui::Expanded::create({.child = ui::Text::create({.data = texts.tr("update_linux_after"),
                                                                          .style = cardStyle(KorvelPalette::muted, 12),
                                                                          .maxLines = 2,
                                                                          .overflow = ui::TextOverflow::ellipsis})})};
    // For another method the row keeps just its text. The pill has to be added before the list is
    // moved into the body below.
    if (p.state.method == UpdateInstallMethod::linuxPackage) {
      after.push_back(ui::SizedBox::create({.width = 8}));
      after.push_back(UpdatePill::create(
          {.key = keyOf("update-linux-open"), .icon = kPackageIcon, .text = texts.tr("update_linux_open"), .onTap = p.onOpen}));
    }
    ui::WidgetPtr body = ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 12}),
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      // A shell command reads left to right in every language.
                                      .children = {ui::Directionality::create({.textDirection = ui::TextDirection::ltr,
                                                                               .child = std::move(commandBox)}), ui::SizedBox::create({.height = 10}),
                                                   ui::Row::create({.children = std::move(after)})}})});
    return UpdateCardShell::create({.variantKey = LinuxReadyCard::kKey,
                                    .badge = {.icon = AppIcons::terminal, .color = SettingsColors::green},
                                    .title = texts.tr("update_linux_title", {{"version", p.versionLabel}}),
                                    .subtitle = texts.tr("update_linux_hint"),
                                    .dismissKey = "update-card-dismiss",
                                    .dismissTooltip = texts.tr("update_available_dismiss"),
                                    .onDismiss = p.onDismiss,
                                    .body = std::move(body)});
  }

 private:
  // The tooltip text also serves as the semantic label, so an icon without words still has a name.
  // The ring radius of 16 is half the button's side of 32.
  static ui::WidgetPtr copyButton(const std::string& tooltip, std::function<void()> onPressed) {
    return ui::KeyedSubtree::create(
        {.key = keyOf("update-linux-copy"),
         .child = ui::Tooltip::create(
             {.message = tooltip,
              .child = pressable({.onPressed = std::move(onPressed), .ringRadius = 16, .semanticLabel = tooltip},
                                 ui::SizedBox::create(
                                     {.width = 32,
                                      .height = 32,
                                      .child = ui::Center::create({.child = ui::Icon::create(
                                                                       {.icon = AppIcons::contentCopy, .size = 16,
                                                                        .color = KorvelPalette::muted})})}))})});
  }

  // The text copied comes from the props, so the "$ " prompt, a separate widget, is not part of
  // it.
  void _copy() {
    const LinuxReadyCardProps& p = widget().props;
    // The callback is optional, and calling an empty std::function throws.
    if (p.onCommandCopied) p.onCommandCopied();
    // A clipboard that refuses the text still gets the message: the user can select it.
    (void)ui::clipboardOf(ui::WidgetsBinding::of(context())).trySetText(p.command);
    // Looking up the message area and the texts needs a context that is still in the tree.
    if (!mounted()) return;
    // Without a message area above the card the lookup gives null, and the copy ends without a
    // message.
    if (ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context())) {
      messenger->showSnackBar({.content = ui::Text::create({.data = ui::Localizations::of(context()).tr("update_linux_copied")})})
          .ignore();
    }
  }

  // Set in initState, before the first build, and shared with the text field.
  std::shared_ptr<ui::TextEditingController> _command;
};

}  // namespace

// The state has to be owned by a shared_ptr: build calls weak_from_this, which would otherwise
// give an empty pointer and leave the copy button without effect.
std::shared_ptr<ui::StateBase> LinuxReadyCard::createState() const { return std::make_shared<LinuxReadyCardState>(); }

}  // namespace korvel::app::detail
