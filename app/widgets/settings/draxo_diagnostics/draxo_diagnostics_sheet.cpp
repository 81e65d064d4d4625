/*
 * Draws the diagnostics sheet and runs its taps. The state copies the journal lines and the mode
 * from the props once, and each build draws from those copies, while the connection status and the
 * callbacks are read from the widget's props at the time of use. A tap changes the copies inside
 * setState, so the picker, journal, status card and buttons follow in the next build. Storing a
 * mode and emptying the journal go through callbacks whose failures stay silent. Lines are held
 * oldest first; the journal, the copied text and the assistant's draft each walk them backwards.
 */
#include "app/widgets/settings/draxo_diagnostics/draxo_diagnostics_sheet.h"

#include <chrono>
#include <exception>
#include <utility>

#include "app/services/draxo/options/draxo_canary.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

using namespace std::chrono_literals;

// How long the copy button shows its check mark.
constexpr auto kCopiedFor = 2s;

// The order here is the order of the rows in modePicker, which also builds names from each entry:
// "d1" gives the text "draxo_mode_d1" and the control key "draxo-mode-d1". A new entry therefore
// needs a translation under the matching name.
constexpr const char* kModes[] = {"auto", "d1", "d2"};

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The journal's face: the app's typeface with its figures spaced out a little, so time stamps
// and values line up better (no monospaced face ships with the app).
ui::TextStyle journalFace(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  ui::TextStyle style = face(size, color, weight);
  style.letterSpacing = 0.2;
  return style;
}

// The corner radius of 2 is half the height of 4, which makes the ends fully round. Center lets
// the handle keep its width of 36 although the sheet's column stretches its children.
ui::WidgetPtr dragHandle() {
  return ui::Center::create({.child = ui::Container::create({
      .decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.5),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
      .width = 36,
      .height = 4,
      .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 10})),
  })});
}

ui::WidgetPtr card(ui::WidgetPtr child) {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
      .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                      .border = ui::Border::all({.color = SettingsColors::outline}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .child = std::move(child),
  });
}

// A button of the action bar: disabled (dimmed, no tap) without onPressed.
ui::WidgetPtr actionButton(const std::string& key, const ui::IconData& icon, const std::string& label,
                           std::function<void()> onPressed, bool primary) {
  // Must be read before onPressed is moved into pressable at the end; afterwards the function
  // could no longer tell whether a handler was given.
  const bool enabled = static_cast<bool>(onPressed);
  const ui::Color fill = primary ? KorvelPalette::accent : SettingsColors::card;
  // Text and icon share this ink, so a disabled button dims as a whole: muted ink on a fill at 40
  // percent opacity, for primary and plain buttons alike.
  const ui::Color ink = enabled ? KorvelPalette::white : KorvelPalette::muted;
  ui::WidgetPtr body = ui::Container::create({
      .alignment = ui::AlignmentGeometry(ui::Alignment::center),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12})),
      .decoration = ui::BoxDecoration{.color = enabled ? fill : fill.withOpacity(0.4),
                                      .border = ui::Border::all({.color = SettingsColors::outline}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .height = 48,
      .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                .children = {ui::Icon::create({.icon = icon, .size = 18, .color = ink}),
                                             ui::SizedBox::create({.width = 8}),
                                             ui::Flexible::create({.child = ui::Text::create(
                                                                       {.data = label,
                                                                        .style = face(14, ink, ui::FontWeight::w700),
                                                                        .maxLines = 1,
                                                                        .overflow = ui::TextOverflow::ellipsis})})}}),
  });
  // The ring radius repeats the container's corner radius of 14, so the two need to change
  // together.
  return ui::KeyedSubtree::create(
      {.key = keyOf(key), .child = pressable({.onPressed = std::move(onPressed), .ringRadius = 14}, std::move(body))});
}

// One journal line: its time, its message and a chip per field.
ui::WidgetPtr journalBlock(const DraxoJournalEntry& entry) {
  // Time and chips are optional, so a line that could not be split shrinks to its message alone.
  ui::WidgetList parts;
  if (entry.time) {
    // A time stamp reads left to right in every language.
    parts.push_back(ui::Text::create({.data = *entry.time,
                                      .style = journalFace(11, KorvelPalette::dimCaption),
                                      .textDirection = ui::TextDirection::ltr}));
    parts.push_back(ui::SizedBox::create({.height = 2}));
  }
  parts.push_back(
      ui::Text::create({.data = entry.message, .style = journalFace(13, KorvelPalette::white, ui::FontWeight::w700)}));
  // Without this check a line with no fields would still add the gap and an empty Wrap below its
  // message.
  if (!entry.fields.empty()) {
    ui::WidgetList chips;
    // Parsing dropped the "=", so a chip tells name from value by a space and a lighter ink:
    // "mtu=1400" is drawn as "mtu 1400". An empty value leaves just the name.
    for (const auto& [name, value] : entry.fields) {
      chips.push_back(ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 2})),
          .decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(6))},
          .child = ui::Text::create({.span = ui::TextSpan{.children = {
                                                              ui::TextSpan{.text = name + " ",
                                                                           .style = journalFace(11, KorvelPalette::muted)},
                                                              ui::TextSpan{.text = value,
                                                                           .style = journalFace(11, KorvelPalette::caption)},
                                                          }}}),
      }));
    }
    parts.push_back(ui::SizedBox::create({.height = 4}));
    parts.push_back(ui::Wrap::create({.spacing = 4, .runSpacing = 4, .children = std::move(chips)}));
  }
  return ui::Padding::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 6})),
      .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                   .children = std::move(parts)}),
  });
}

// Owns what the sheet shows after it has opened. Work that finishes later, the check mark's timer
// and the clear task, holds the state weakly and tests mounted() before setState, so closing the
// sheet in between is harmless to both.
class DraxoDiagnosticsSheetState final : public ui::State<DraxoDiagnosticsSheet> {
 public:
  // The copies let the sheet change at once on a tap, without waiting for its opener to hand in
  // new props. Nothing here copies the props a second time, so lines or a mode handed in later do
  // not replace what is shown.
  void initState() override {
    _lines = widget().props.lines;
    _mode = widget().props.mode;
  }

  // A check mark may still be waiting to be taken back when the sheet closes.
  void dispose() override { _copiedTimer.cancel(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    ui::WidgetList content;
    // statusCard returns null when the journal yields neither a protocol nor a pool; the gap below
    // belongs to the card and is skipped with it.
    if (ui::WidgetPtr status = statusCard(context)) {
      content.push_back(std::move(status));
      content.push_back(ui::SizedBox::create({.height = 12}));
    }
    content.push_back(modePicker(context));
    content.push_back(ui::SizedBox::create({.height = 12}));
    content.push_back(journal(context));

    // Sending and clearing make sense only with lines; otherwise they get an empty function, which
    // actionButton draws as disabled. Copy stays enabled, since _text has a sentence for the empty
    // journal. The explicit std::function is needed because a lambda and nullptr have no common
    // type in a conditional expression.
    const bool hasLines = !_lines.empty();
    ui::WidgetPtr actions = ui::Column::create({
        .mainAxisSize = ui::MainAxisSize::min,
        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
        .children = {
            actionButton(DraxoDiagnosticsSheet::kZelKey, AppIcons::send, texts.tr("draxo_diagnostic_send_zel"),
                         hasLines ? std::function<void()>([this] { _sendToZel(); }) : nullptr, true),
            ui::SizedBox::create({.height = 8}),
            ui::Row::create({.children = {
                                 ui::Expanded::create({.child = actionButton(
                                                           DraxoDiagnosticsSheet::kClearKey, AppIcons::deleteOutline,
                                                           texts.tr("clear"),
                                                           hasLines ? std::function<void()>([this] { _clear().ignore(); })
                                                                    : nullptr,
                                                           false)}),
                                 ui::SizedBox::create({.width = 8}),
                                 ui::Expanded::create({.child = actionButton(
                                                           DraxoDiagnosticsSheet::kCopyKey,
                                                           _copied ? ui::Icons::check : AppIcons::contentCopy,
                                                           texts.tr("copy"), [this] { _copy(); }, false)}),
                             }}),
        },
    });

    // The handle, header and actions sit outside the scroll view, so they stay in place while the
    // cards scroll. Flexible lets the scrolling part be shorter than the room left, which keeps
    // the sheet small when the journal is short.
    return ui::Container::create({
        .key = keyOf(DraxoDiagnosticsSheet::kKey),
        .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                        .border = ui::Border::all({.color = SettingsColors::outline}),
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(24))},
        .child = ui::Column::create({
            .mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {
                dragHandle(),
                header(context),
                ui::Flexible::create({.child = ui::SingleChildScrollView::create({
                                          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 8, 16, 12)),
                                          .child = ui::Column::create(
                                              {.mainAxisSize = ui::MainAxisSize::min,
                                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                               .children = std::move(content)}),
                                      })}),
                ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 4, 16, 16)),
                                     .child = std::move(actions)}),
            },
        }),
    });
  }

  // The journal as the sheet copies it: newest line first.
  std::string _text(ui::BuildContext& context) const {
    if (_lines.empty()) return ui::Localizations::of(context).tr("draxo_diagnostic_empty");
    std::string text;
    for (auto line = _lines.rbegin(); line != _lines.rend(); ++line) {
      // The separator goes before each line but the first, so the text has no trailing line break:
      // lines "a" and "b" are copied as "b", a line break, "a".
      if (line != _lines.rbegin()) text += '\n';
      text += *line;
    }
    return text;
  }

  void _pick(const std::string& mode) {
    // Tapping the selected row again neither rebuilds the sheet nor stores the mode a second time.
    if (mode == _mode) return;
    // The choice is shown before it is stored, so the picker does not wait for setMode. Without a
    // setMode callback the choice lives only as long as this state.
    setState([&] { _mode = mode; });
    if (!widget().props.setMode) return;
    // The try block covers a callback that throws while being called; a failure that arrives later
    // through the future is dropped by ignore().
    try {
      widget().props.setMode(mode).ignore();
    } catch (...) {
      // A mode that was not stored is not reported: the sheet keeps the choice.
    }
  }

  void _copy() {
    const std::string text = _text(context());
    const bool taken = ui::clipboardOf(ui::WidgetsBinding::of(context())).trySetText(text);
    // Everything after this line needs a mounted state, both for setState and for looking up the
    // messenger through context().
    if (!mounted()) return;
    // A failed copy also takes back the check mark of an earlier successful one, together with the
    // timer that would have done so. The message is optional: with no messenger above the sheet,
    // maybeOf yields null and the failure shows only as the missing check mark.
    if (!taken) {
      // The check mark would claim a copy that did not happen.
      setState([&] { _copied = false; });
      _copiedTimer.cancel();
      if (auto* messenger = ui::SnackBarMessenger::maybeOf(context())) {
        messenger->showSnackBar({.content = ui::Text::create({.data = ui::Localizations::of(context()).tr("copy_failed")})})
            .ignore();
      }
      return;
    }
    setState([&] { _copied = true; });
    // The state owns the timer and the timer owns its callback, so a shared pointer captured here
    // would form a cycle that keeps a closed sheet's state alive until the timer fires.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _copiedTimer = toolkit::async::Timer(kCopiedFor, [weak] {
      // The weak pointer is typed to the base class, hence the cast. Once locked, self keeps the
      // state alive to the end of the callback.
      const auto self = std::static_pointer_cast<DraxoDiagnosticsSheetState>(weak.lock());
      if (!self || !self->mounted()) return;
      self->setState([&] { self->_copied = false; });
    });
  }

  // Hands the task a shared pointer instead of this, because the task can outlast the sheet.
  Future<void> _clear() { return clearTask(std::static_pointer_cast<DraxoDiagnosticsSheetState>(shared_from_this())); }

  // The draft and the callback are taken into locals first, because both come from the state, its
  // widget or its context, and closing the sheet may end their life. After maybePop only those
  // locals are used.
  void _sendToZel() {
    const std::string draft =
        draxoDiagnosticsZelDraft(_lines, ui::Localizations::of(context()).tr("draxo_diagnostic_zel_intro"));
    const std::function<void(std::string)> open = widget().props.openWithDraft;
    ui::Navigator::of(context()).maybePop();
    // With no callback set, the button just closes the sheet.
    if (open) open(draft);
  }

 private:
  // Static, so that the coroutine has no hidden this that could dangle across co_await. The state
  // arrives as a shared pointer, is used to read the callback, and is then held weakly while the
  // journal is being emptied.
  static Task<> clearTask(std::shared_ptr<DraxoDiagnosticsSheetState> self) {
    const std::weak_ptr<DraxoDiagnosticsSheetState> weak = self;
    // A copy in the coroutine's frame keeps the callback, and whatever it captured, alive until
    // the clearing has finished, even if the widget is gone by then.
    const auto clear = self->widget().props.clear;
    // Gives up ownership before waiting, so a slow clear does not keep a closed sheet's state
    // alive. self is null from here on; use again below.
    self.reset();
    if (clear) {
      // Covers both a throw from the call itself and one that co_await raises from the future.
      // Either way control goes on to empty the lines.
      try {
        Future<void> clearing = clear();
        co_await clearing;
      } catch (...) {
        // The journal is emptied on screen all the same.
      }
    }
    // The sheet may have closed during the wait, in which case there is nothing left to redraw.
    const auto again = weak.lock();
    if (!again || !again->mounted()) co_return;
    // The rebuild that follows shows the empty text and disables the send and clear buttons.
    again->setState([&] { again->_lines.clear(); });
  }

  ui::WidgetPtr header(ui::BuildContext& context) {
    const auto& texts = ui::Localizations::of(context);
    // The close handler keeps the address of the build context, not a copy, so it must not be
    // called after the element behind that context is gone.
    ui::BuildContext* sheet = &context;
    return ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 0, 8, 0)),
        .child = ui::Row::create({.children = {
                                      ui::Icon::create({.icon = AppIcons::bugReport, .size = 24, .color = KorvelPalette::caption}),
                                      ui::SizedBox::create({.width = 10}),
                                      ui::Expanded::create({.child = ui::Text::create(
                                                                {.data = texts.tr("draxo_diagnostic"),
                                                                 .style = face(18, KorvelPalette::white, ui::FontWeight::w700),
                                                                 .maxLines = 1,
                                                                 .overflow = ui::TextOverflow::ellipsis})}),
                                      PrimaryIconButton::create({.key = keyOf(DraxoDiagnosticsSheet::kCloseKey),
                                                                 .icon = ui::Icons::close,
                                                                 .onPressed = [sheet] { ui::Navigator::of(*sheet).maybePop(); },
                                                                 .tooltip = texts.tr("close")}),
                                  }}),
    });
  }

  // Picks its rows from two questions: is a tunnel connected, and which facts does the journal
  // hold. Connected with a protocol gives a green headline; not connected gives a muted one, with
  // the last protocol below it if known. The pool comes last in either case.
  ui::WidgetPtr statusCard(ui::BuildContext& context) const {
    // Derived anew in each build and not stored, so the card cannot fall out of step with _lines.
    const DraxoCarrierFacts facts = DraxoCanary::fromJournal(_lines);
    // Past this check the card has at least one row: when connected without a protocol, which adds
    // no headline, the pool must be present.
    if (!facts.protocol && !facts.pool) return nullptr;
    const auto& texts = ui::Localizations::of(context);
    ui::WidgetList rows;
    // The journal keeps the facts of the last session; only a running tunnel makes them the
    // present ones. Otherwise the card says so, and shows them as the last session's.
    const bool connected = widget().props.status == ConnectionStatus::connected;
    auto headline = [&](const std::string& text, ui::Color dot) {
      return ui::Row::create({.children = {
                                  ui::Container::create({.decoration = ui::BoxDecoration{.color = dot, .shape = ui::BoxShape::circle},
                                                         .width = 8,
                                                         .height = 8}),
                                  ui::SizedBox::create({.width = 8}),
                                  ui::Expanded::create({.child = ui::Text::create(
                                                            {.data = text, .style = face(14, KorvelPalette::white, ui::FontWeight::w700)})}),
                              }});
    };
    // Connected with only a pool known matches neither branch, so the card then has no headline.
    if (connected && facts.protocol) {
      rows.push_back(headline(texts.tr("draxo_diagnostic_protocol", {{"protocol", *facts.protocol}}), SettingsColors::green));
    } else if (!connected) {
      rows.push_back(headline(texts.tr("draxo_diagnostic_not_connected"), KorvelPalette::muted));
      if (facts.protocol) {
        rows.push_back(ui::SizedBox::create({.height = 6}));
        rows.push_back(ui::Text::create({.data = texts.tr("draxo_diagnostic_last_protocol", {{"protocol", *facts.protocol}}),
                                         .style = face(13, KorvelPalette::caption)}));
      }
    }
    if (facts.pool) {
      // rows is empty here only in that headline-less case, and a gap would then push the pool
      // away from the card's top edge.
      if (!rows.empty()) rows.push_back(ui::SizedBox::create({.height = 6}));
      rows.push_back(ui::Text::create({.data = *facts.pool,
                                       .style = journalFace(12, KorvelPalette::caption),
                                       .textDirection = ui::TextDirection::ltr}));
    }
    return card(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                    .children = std::move(rows)}));
  }

  ui::WidgetPtr modePicker(ui::BuildContext& context) {
    const auto& texts = ui::Localizations::of(context);
    ui::WidgetList rows = {
        ui::Text::create({.data = texts.tr("draxo_diagnostic_mode"), .style = face(15, KorvelPalette::white, ui::FontWeight::w700)}),
        ui::SizedBox::create({.height = 4}),
        ui::Text::create({.data = texts.tr("draxo_force_v1_hint"), .style = face(12, KorvelPalette::muted)}),
        ui::SizedBox::create({.height = 8}),
    };
    for (const char* mode : kModes) {
      // Compares the characters, not the pointers, since _mode is a std::string. A mode that is
      // not in kModes leaves all rows unselected.
      const bool selected = _mode == mode;
      const std::string picked = mode;
      // Selected and unselected rows share padding and icon size and differ in fill, icon, icon
      // color and font weight; the unselected fill is fully transparent.
      ui::WidgetPtr body = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 8})),
          .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accent.withOpacity(0.16) : ui::Color(0x00000000),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
          .child = ui::Row::create({.children = {
                                        ui::Icon::create({.icon = selected ? AppIcons::radioChecked : AppIcons::radioUnchecked,
                                                          .size = 20,
                                                          .color = selected ? KorvelPalette::accent : KorvelPalette::muted}),
                                        ui::SizedBox::create({.width = 10}),
                                        ui::Expanded::create({.child = ui::Text::create(
                                                                  {.data = texts.tr(std::string("draxo_mode_") + mode),
                                                                   .style = face(14, KorvelPalette::white,
                                                                                 selected ? ui::FontWeight::w700
                                                                                          : ui::FontWeight::w500)})}),
                                    }}),
      });
      // The handler carries its own copy of the mode, so each row picks its own entry, whichever
      // one the loop ended on.
      rows.push_back(ui::KeyedSubtree::create(
          {.key = keyOf(std::string(DraxoDiagnosticsSheet::kModeKeyPrefix) + mode),
           .child = pressable({.onPressed = [this, picked] { _pick(picked); }, .ringRadius = 10}, std::move(body))}));
    }
    return card(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(rows)}));
  }

  ui::WidgetPtr journal(ui::BuildContext& context) const {
    if (_lines.empty()) {
      return card(ui::Center::create({.child = ui::Padding::create({
                                          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 12})),
                                          .child = ui::Text::create({.data = ui::Localizations::of(context).tr("draxo_diagnostic_empty"),
                                                                     .style = face(14, KorvelPalette::muted),
                                                                     .textAlign = ui::TextAlign::center}),
                                      })}));
    }
    ui::WidgetList blocks;
    for (auto line = _lines.rbegin(); line != _lines.rend(); ++line) {
      // Placed before each block but the first, so no divider touches the card's edges: three
      // lines give three blocks and two dividers.
      if (!blocks.empty()) blocks.push_back(ui::Divider::create({.height = 1, .color = SettingsColors::divider}));
      // Lines are stored raw and parsed in each build, which lets _text and the draft use them
      // exactly as they were handed in.
      blocks.push_back(journalBlock(DraxoJournalEntry::parse(*line)));
    }
    return card(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(blocks)}));
  }

  // Oldest first, as handed in. Changed after initState only by clearTask, which empties it.
  std::vector<std::string> _lines;
  // The mode the picker marks. It can differ from the stored one when setMode fails.
  std::string _mode;
  // True from a successful copy until the timer runs out or a later copy fails; build swaps the
  // copy icon for a check mark meanwhile.
  bool _copied = false;
  toolkit::async::Timer _copiedTimer;
};

}  // namespace

// The intro is never cut: if it alone exceeds the limit, the first line already breaks the loop
// and the draft is the intro by itself.
std::string draxoDiagnosticsZelDraft(const std::vector<std::string>& lines, const std::string& intro) {
  std::string draft = intro;
  std::size_t bytes = intro.size();
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    // The extra 1 pays for the line break. With a limit of 7600 and an intro of 100 bytes, lines
    // of 99 bytes cost 100 each, so 75 of them fill the draft to exactly 7600 and the next one
    // ends the loop.
    bytes += line->size() + 1;
    // Stops at the first line that does not fit instead of trying shorter, older ones, so the
    // draft holds an unbroken run of the newest lines.
    if (bytes > kDraxoZelDraftMaxBytes) break;
    draft += '\n';
    draft += *line;
  }
  return draft;
}

// The state has to be owned by a shared pointer, because _copy and _clear call weak_from_this and
// shared_from_this on it.
std::shared_ptr<ui::StateBase> DraxoDiagnosticsSheet::createState() const {
  return std::make_shared<DraxoDiagnosticsSheetState>();
}

}  // namespace korvel::app
