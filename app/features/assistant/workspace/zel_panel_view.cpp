// Drawing the assistant workspace: the app content with the panel beside it (1000 logical
// pixels of width and more) or over it, and the panel's header, message list, error line and
// composer.

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "app/features/assistant/transactions/zel_history_export_button.h"
#include "app/features/assistant/voice/controls/zel_voice_controls.h"
#include "app/features/assistant/voice/controls/zel_voice_look.h"
#include "app/features/assistant/workspace/zel_inline_notice.h"
#include "app/features/assistant/cards/zel_message_bubble.h"
#include "app/features/assistant/workspace/zel_panel_icons.h"
#include "app/features/assistant/workspace/zel_workspace_state.h"
#include "app/services/api/my_api.h"
#include "app/widgets/logos/zel_avatar/zel_avatar.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace look = zel_voice_look;

namespace {

constexpr const char* kTitle = "Ask Zel";
// Widest the panel gets when it lies over the app. A 700 wide window shows it 560 wide with 70
// free on either side, and a 400 wide window gives it the full 400.
constexpr double kNarrowPanelMaxWidth = 560;
constexpr auto kExpandTime = std::chrono::milliseconds(240);
constexpr auto kCompactTime = std::chrono::milliseconds(180);
// Each name serves three times in _welcome: as translation key, as the tail of the chip's widget
// key and as the argument of _chip. "zel_prompt_help" is also compared by value there, so renaming
// it here alone would lose its label during a connection check.
constexpr const char* kPrompts[] = {"zel_prompt_vpn", "zel_prompt_services", "zel_prompt_payments", "zel_prompt_help"};
const ui::Color kSurface{0xFF0F1722};

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle textStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight};
}

}  // namespace

// The workspace fills the app's view (the TV shell's column in TV mode), so the view's size
// is its room.
ui::WidgetPtr ZelWorkspaceState::build(ui::BuildContext& context) {
  // Without media data the room is 0 by 0, which counts as narrow, so the panel would lie over the
  // app and not beside it.
  const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context);
  const ui::Size size = media ? media->size : ui::Size{0, 0};
  return _workspace(context, ui::BoxConstraints::tight(size));
}

// Lays out both layers and, while building, stores two results that handlers read later: _beside,
// by which _revealNavigation decides whether the panel must close, and _heights, from which the
// drag callbacks of _heightControl start. Both are as fresh as the last build, and _heights is
// renewed only while the panel is open.
ui::WidgetPtr ZelWorkspaceState::_workspace(ui::BuildContext& context, const ui::BoxConstraints& room) {
  const ZelController& zel = zelController();
  const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context);
  const double width = room.maxWidth;
  const double height = room.maxHeight;
  const bool open = zel.isOpen();
  const bool beside = zelPanelBeside(width);
  _beside = beside;
  ui::WidgetPtr content = ui::KeyedSubtree::create({.key = key("zel_app_content"), .child = widget().props.child});
  // The app content is the first layer in every layout, under the same key. Opening the panel
  // beside it only moves its start edge from 0 to 390; when the panel lies over the app, the
  // content keeps the full width.
  ui::WidgetList layers{ui::PositionedDirectional::create(
      {.start = open && beside ? kZelPanelWidth : 0.0, .top = 0.0, .end = 0.0, .bottom = 0.0, .child = content})};
  if (open) {
    const double top = media ? media->padding.top : 0.0;
    // The keyboard inset and the bottom padding overlap, so the larger one counts and not their
    // sum. In an 800 high view with top padding 24, bottom padding 34 and a keyboard of 300, the
    // panel gets 800 - 24 - 300 = 476.
    const double bottom = media ? std::max(media->padding.bottom, media->viewInsets.bottom) : 0.0;
    const double available = std::max(0.0, height - top - bottom);
    // The compact height depends on the whole window as well as on the room left. With 476
    // available in a window of 800, the top gap is 56 and the compact height is the least of 416,
    // 468 and 420, so 416. That leaves 60 to expand into, and the panel can be resized.
    _heights = zelPanelHeights({.available = available,
                                .windowHeight = media ? media->size.height : height,
                                .expanded = _expanded,
                                .dragHeight = _dragHeight});
    const double panelWidth = beside ? kZelPanelWidth : std::min(width, kNarrowPanelMaxWidth);
    // During a drag each new height must apply at once; with a running animation the panel would
    // trail behind the pointer. The same zero duration serves users who have turned animations
    // off.
    const bool still = _dragHeight.has_value() || (media && media->disableAnimations);
    // Height and top margin change in one animated container, so the gap above closes in step with
    // the growing panel. The duration follows the state being entered: 240 ms towards expanded,
    // 180 ms towards compact.
    ui::WidgetPtr sized = ui::AnimatedContainer::create(
        {.height = _heights.shown,
         .margin = ui::EdgeInsets::only({.top = _heights.marginTop}),
         .duration = still ? ui::Duration::zero() : _expanded ? ui::Duration(kExpandTime) : ui::Duration(kCompactTime),
         .curve = ui::Curves::easeInOutCubic,
         .child = _panel(context, _heights)});
    // This slot always spans the whole available height, and the panel is aligned to its top
    // inside it. Resizing therefore moves only the container's own margin and height, which
    // together fit the slot: 56 + 416 when compact and 0 + 476 when expanded, in the example
    // above.
    layers.push_back(ui::PositionedDirectional::create(
        {.start = beside ? 0.0 : (width - panelWidth) / 2,
         .top = top,
         .width = panelWidth,
         .height = available,
         .child = ui::Align::create({.alignment = ui::Alignment::topCenter, .child = std::move(sized)})}));
  }
  return ui::Stack::create({.fit = ui::StackFit::expand, .children = std::move(layers)});
}

ui::WidgetPtr ZelWorkspaceState::_panel(ui::BuildContext& context, const ZelPanelHeights& heights) {
  const ZelController& zel = zelController();
  // Only the message list is Expanded, so it takes the height the other rows leave. An error line
  // that appears shortens the list and does not push the composer out of the panel.
  ui::WidgetList rows{_header(context, heights),
                      ui::Expanded::create({.child = _messageList(context)})};
  // _errorLine dereferences the error key without a test, so it may be called only when one is
  // set.
  if (zel.errorKey()) rows.push_back(_errorLine(context));
  rows.push_back(_inputRow(context));
  return ui::Container::create(
           {.key = key(ZelWorkspace::kPanelKey),
            .decoration = ui::BoxDecoration{.color = kSurface,
                                            .border = ui::Border::all({.color = look::blueGrey.withOpacity(0.6), .width = 1}),
                                            .borderRadius = ui::BorderRadius::circular(18)},
            .margin = ui::EdgeInsets::all(8),
            .clipBehavior = ui::Clip::antiAlias,
            .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

ui::WidgetPtr ZelWorkspaceState::_header(ui::BuildContext& context, const ZelPanelHeights& heights) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Taken as a non-const reference because the refresh button calls load() on it. That closure
  // holds the controller itself and not the weak state, so the controller has to outlive the
  // button.
  ZelController& zel = zelController();
  const bool signedIn = MyAPI::auth();
  const Weak weak = weak_from_this();
  // The avatar's 36 and the gap's 10 add up to the subtitle's start inset of 46, which lines it up
  // with the title; change them together. Refresh has a callback only when signed in and not busy,
  // clear only when not busy and there are messages.
  ui::WidgetList items{
      ZelAvatar::create({.size = 36}),
      ui::SizedBox::create({.width = 10}),
      ui::Expanded::create({.child = ui::Text::create({.data = kTitle,
                                                       .style = textStyle(look::white, 16, ui::FontWeight::w700),
                                                       .maxLines = 1,
                                                       .overflow = ui::TextOverflow::ellipsis})}),
      ui::IconButton::create({.key = key(ZelWorkspace::kRefreshKey),
                              .icon = ui::Icons::refresh,
                              .onPressed = !zel.busy() && signedIn ? std::function<void()>([&zel] { zel.load().future().ignore(); })
                                                                   : nullptr,
                              .iconSize = 20,
                              .color = look::normal,
                              .tooltip = texts.tr("zel_refresh")}),
      ui::IconButton::create({.key = key(ZelWorkspace::kClearKey),
                              .icon = zel_panel_icons::deleteSweep,
                              .onPressed = !zel.busy() && !zel.messages().empty() ? std::function<void()>([weak] {
                                if (auto self = alive(weak)) self->_clear();
                              })
                                                                                  : nullptr,
                              .iconSize = 20,
                              .color = look::normal,
                              .tooltip = texts.tr("zel_clear")})};
  if (zel.historyExportAvailable() && signedIn) items.push_back(ZelHistoryExportButton::create({.source = &zelController()}));
  items.push_back(_heightControl(context, heights));
  items.push_back(ui::IconButton::create({.key = key(ZelWorkspace::kCloseKey),
                                          .icon = ui::Icons::close,
                                          .onPressed = [weak] {
                                            if (auto self = alive(weak)) self->_close();
                                          },
                                          .iconSize = 20,
                                          .color = look::normal,
                                          .tooltip = texts.tr("zel_close")}));
  // The subtitle runs under the title and the buttons, across the panel: beside up to five
  // buttons a narrow panel leaves the title's column too little room for it.
  ui::WidgetPtr subtitle = ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::only({.start = 46, .end = 12})),
       .child = ui::Text::create({.data = texts.tr("zel_subtitle"), .style = textStyle(look::dimmed, 12), .maxLines = 2,
                                  .overflow = ui::TextOverflow::ellipsis})});
  return ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::only({.start = 12, .top = 8, .end = 4, .bottom = 6})),
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = {ui::Row::create({.children = std::move(items)}), std::move(subtitle)}})});
}

// Builds one button that works in two ways: a tap switches between compact and expanded, and a
// vertical drag sets the height freely through _dragHeight until its end picks one of the two.
// Both ways finish in _selectHeight.
ui::WidgetPtr ZelWorkspaceState::_heightControl(ui::BuildContext& context, const ZelPanelHeights& heights) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const Weak weak = weak_from_this();
  // Copied into the tap's closure, so a tap asks for the opposite of the state whose arrow was on
  // screen, even if _expanded has changed since that build.
  const bool expanded = _expanded;
  ui::WidgetPtr button = ui::IconButton::create(
      {.key = key(ZelWorkspace::kHeightKey),
       .icon = expanded ? zel_panel_icons::arrowUpward : zel_panel_icons::arrowDownward,
       .onPressed = heights.resizable ? std::function<void()>([weak, expanded] {
         if (auto self = alive(weak)) self->_selectHeight(!expanded);
       })
                                      : nullptr,
       .iconSize = 20,
       .size = 44,
       .color = look::normal,
       .backgroundColor = expanded ? std::optional<ui::Color>(look::accent.withOpacity(0.25)) : std::nullopt,
       .tooltip = texts.tr(expanded ? "zel_height_compact" : "zel_height_expand")});
  // Without room to resize, compact and available differ by at most 1, so a drag would have
  // nothing to move and the button goes out without a gesture detector.
  if (!heights.resizable) return button;
  return ui::GestureDetector::create(
      {.onVerticalDragStart = [weak](const ui::DragStartDetails&) {
         // Starts from the height shown now, so the panel does not jump at the first movement.
         // Setting _dragHeight also marks the drag as running; the other three callbacks do
         // nothing while it is empty.
         if (auto self = alive(weak)) self->setState([&] { self->_dragHeight = self->_heights.shown; });
       },
       .onVerticalDragUpdate = [weak](const ui::DragUpdateDetails& d) {
         auto self = alive(weak);
         if (!self || !self->_dragHeight) return;
         // A downward movement is positive and makes the panel taller. The sum is clamped at every
         // step, so overshoot is not stored: between 416 and 476, a move of 20 from 470 stops at
         // 476, and moving back by 10 gives 466 at once.
         const double next = zelClampPanelHeight(self->_heights, *self->_dragHeight + d.primaryDelta.value_or(0));
         self->setState([&] { self->_dragHeight = next; });
       },
       .onVerticalDragEnd = [weak](const ui::DragEndDetails& d) {
         auto self = alive(weak);
         if (!self || !self->_dragHeight) return;
         // A release at 350 pixels per second or faster goes by direction, a slower one by the
         // nearer half. Between 416 and 476 the middle is 446: a slow release at 440 chooses
         // compact, while the same height at 400 downwards chooses expanded.
         self->_selectHeight(zelExpandedAfterDrag(self->_heights, *self->_dragHeight, d.primaryVelocity.value_or(0)));
       },
       .onVerticalDragCancel = [weak] {
         auto self = alive(weak);
         if (!self || !self->_dragHeight) return;
         // A cancelled drag has no release speed, so 0 leaves the choice to the height alone.
         self->_selectHeight(zelExpandedAfterDrag(self->_heights, *self->_dragHeight, 0));
       },
       .child = button});
}

ui::WidgetPtr ZelWorkspaceState::_messageList(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ZelController& zel = zelController();
  ui::WidgetList rows;
  // A cursor means that older messages can still be loaded. The button stands above the oldest
  // message shown and loses its callback while a request runs, so a second load cannot be started
  // from it.
  if (zel.nextCursor()) {
    rows.push_back(ui::Center::create({.child = ui::TextButton::create(
                                           {.key = key(ZelWorkspace::kOlderKey),
                                            .onPressed = zel.busy() ? nullptr : std::function<void()>([&zel] {
                                              zel.load({.older = true}).future().ignore();
                                            }),
                                            .child = ui::Text::create({.data = texts.tr("zel_older")})})}));
  }
  if (zel.messages().empty()) rows.push_back(_welcome(context));
  for (const ZelMessage& message : zel.messages()) {
    // The card properties are made anew for each message at every build, because they carry the
    // paying and connection check flags as plain values; cards change their look only through a
    // rebuild.
    rows.push_back(ZelMessageBubble::create({.message = message, .card = _cardProps()}));
  }
  // Comes last so that it lies at the very end of the list, which is where _bottom scrolls. With
  // no messages yet, it stands below the welcome text.
  if (zel.busy()) {
    rows.push_back(ui::Padding::create(
        {.key = key(ZelWorkspace::kThinkingKey),
         .padding = ui::EdgeInsets::symmetric({.vertical = 8}),
         .child = ui::Row::create({.children = {ui::CircularProgressIndicator::create({.color = look::accent, .strokeWidth = 2, .size = 16}),
                                                ui::SizedBox::create({.width = 8}),
                                                ui::Text::create({.data = texts.tr("zel_thinking"), .style = textStyle(look::dimmed, 13)})}})}));
  }
  // The same _scroll drives _followStep, which waits for this list to be attached and measured
  // before it moves.
  return ui::ListView::create({.key = key(ZelWorkspace::kListKey),
                               .controller = _scroll,
                               .padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 4}),
                               .children = std::move(rows)});
}

ui::WidgetPtr ZelWorkspaceState::_welcome(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // A running connection check blocks all the chips, not just the help chip, although the
  // controller itself may not be busy yet.
  const bool disabled = zelController().busy() || _checkingConnection;
  const Weak weak = weak_from_this();
  ui::WidgetList chips;
  for (const char* prompt : kPrompts) {
    // A std::string makes the comparison below go by text, where two const char pointers would
    // compare addresses. The closure keeps its own copy for the later tap.
    const std::string name = prompt;
    const std::string label =
        name == "zel_prompt_help" && _checkingConnection ? texts.tr("zel_checking_connection") : texts.tr(name);
    chips.push_back(ui::OutlinedButton::create({.key = key(ZelWorkspace::kChipKeyPrefix + name),
                                                .onPressed = disabled ? nullptr : std::function<void()>([weak, name] {
                                                  if (auto self = alive(weak)) self->_chip(name);
                                                }),
                                                .style = {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 6})},
                                                .child = ui::Text::create({.data = label, .style = textStyle(look::normal, 13)})}));
  }
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.vertical = 12}),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Text::create({.data = texts.tr("zel_welcome"), .style = textStyle(look::white, 18, ui::FontWeight::w700)}),
                         ui::SizedBox::create({.height = 6}),
                         ui::Text::create({.data = texts.tr("zel_intro"), .style = textStyle(look::normal, 14)}),
                         ui::SizedBox::create({.height = 12}),
                         ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}})});
}

ui::WidgetPtr ZelWorkspaceState::_errorLine(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ZelController& zel = zelController();
  const Weak weak = weak_from_this();
  // The serial goes into the notice's identity, so a later error with the same text but a new
  // serial counts as a notice of its own. The liveness test holds the state weakly, so the notice
  // does not keep a removed panel alive.
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 4}),
       .child = zelInlineNotice({.reason = "zel_request_failed",
                                 .actionRevision = zel.errorRevision(),
                                 .identity = zel.errorSerial(),
                                 .generation = zel.generation(),
                                 .panelAlive = [weak] { return alive(weak) != nullptr; },
                                 .child = ui::Semantics::create(
           {.liveRegion = true,
            .child = ui::Text::create({.key = key(ZelWorkspace::kErrorKey),
                                       .data = texts.tr(*zelController().errorKey()),
                                       .style = textStyle(look::listeningRed, 13),
                                       .maxLines = 1,
                                       .overflow = ui::TextOverflow::ellipsis})})})});
}

ui::WidgetPtr ZelWorkspaceState::_inputRow(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ZelController& zel = zelController();
  const Weak weak = weak_from_this();
  // Signed out, the sign-in button replaces the whole composer, so neither typing, dictation nor
  // sending can be reached from here.
  if (!MyAPI::auth()) {
    return ui::Padding::create({.padding = ui::EdgeInsets::all(12),
                                .child = ui::FilledButton::create({.key = key(ZelWorkspace::kSignInKey),
                                                                   .onPressed = [weak] {
                                                                     if (auto self = alive(weak)) self->_signIn();
                                                                   },
                                                                   .child = ui::Text::create({.data = texts.tr("zel_sign_in")})})});
  }
  // A pending request turns the composer into a retry: the field becomes read-only, dictation
  // cannot start, and the send button shows the refresh icon. That button keeps its callback
  // unless the controller is busy, since it is the way to repeat the request.
  const bool pending = zel.pendingRequest().has_value();
  std::optional<std::string> reply;
  // Walks back from the newest message and stops at the first one by the assistant. For a user
  // message, reply A and another user message the result is A; with no reply at all it stays
  // empty.
  for (auto it = zel.messages().rbegin(); it != zel.messages().rend() && !reply; ++it) {
    if (it->role == "assistant") reply = it->text;
  }
  ui::WidgetPtr field = ui::TextField::create(
      {.key = key(ZelWorkspace::kInputKey),
       .controller = _input,
       .focusNode = _inputFocus,
       .decoration = {.hintText = texts.tr("zel_placeholder"), .hideCounter = true},
       .minLines = 1,
       .maxLines = 4,
       .readOnly = zel.busy() || pending,
       .keyboardType = ui::TextInputType::multiline,
       .maxLength = static_cast<int>(ZelController::kMaxMessageBytes)});
  // The account revision is the key, so controls built under a new revision are told apart from
  // those of the former one. They stay enabled while a request is pending, but canStart is then
  // false.
  ui::WidgetPtr voice = ZelVoiceControls::create(
      {.key = ui::ValueKey<int>::make(MyAPI::accountRevision().value()),
       .onText = [weak](std::string transcript) {
         if (auto self = alive(weak)) self->_dictated(std::move(transcript));
       },
       .replyText = reply,
       .enabled = zel.isOpen() && !zel.busy(),
       .canStart = !zel.busy() && !pending,
       .sending = zel.busy()});
  ui::WidgetPtr send = ui::IconButton::create(
      {.key = key(ZelWorkspace::kSendKey),
       .icon = pending ? ui::Icons::refresh : zel_panel_icons::arrowUpward,
       .onPressed = zel.busy() ? nullptr : std::function<void()>([weak] {
         // One handler serves both sending and retrying; the button only changes its icon and
         // tooltip between them.
         if (auto self = alive(weak)) self->_send();
       }),
       .iconSize = 20,
       .size = 44,
       .color = look::white,
       .backgroundColor = look::accent.withOpacity(zel.busy() ? 0.3 : 0.9),
       .tooltip = texts.tr(pending ? "zel_retry" : "zel_send")});
  // Aligned to the bottom, so the voice and send buttons stay level with the last line as the
  // field grows from one line to four.
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::only({.left = 12, .top = 6, .right = 8, .bottom = 10}),
       .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::end,
                                 .children = {ui::Expanded::create({.child = std::move(field)}), ui::SizedBox::create({.width = 4}),
                                              std::move(voice), std::move(send)}})});
}

}  // namespace korvel::app
