/*
 * Runs a small form for choosing a speed limit mode, typing the two rates and saving them. The
 * initial limit is turned into the form's state once; from then on the mode, the two text
 * controllers and a few flags are what build draws. Saving reads the form through value(), locks
 * it with _saving and awaits the caller's save operation in a coroutine. The answer is an error
 * text, or none for success, and ends up in _error or _saved.
 */
#include "app/widgets/speed_limit/speed_limit_editor.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "app/models/speed_limit_units.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "SpeedLimitEditor";
constexpr ui::Color kSaved{0xFF4CAF50};

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle editorStyle(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// A field keeps only digits and the two decimal signs.
bool rateCharacter(char32_t c) { return (c >= U'0' && c <= U'9') || c == U'.' || c == U','; }

class SpeedLimitEditorState final : public ui::State<SpeedLimitEditor> {
 public:
  // Reads the initial limit once; later changes to that prop do not overwrite what the user has
  // typed.
  void initState() override {
    const SpeedLimitEditorProps& p = widget().props;
    const bool offered = std::find(p.modes.begin(), p.modes.end(), p.initial.mode) != p.modes.end();
    // A mode that is not offered would leave no segment marked, so the first offered one takes its
    // place: modes {inherit, limit} with initial unlimited start at inherit. An empty list keeps
    // the initial mode, which also avoids calling front() on it.
    _mode = offered || p.modes.empty() ? p.initial.mode : p.modes.front();
    // An absent rate becomes an empty field, not a zero; value() turns an empty field back into an
    // absent rate.
    _down = std::make_shared<ui::TextEditingController>(p.initial.downloadKbps ? speedLimitKbpsToMbps(*p.initial.downloadKbps)
                                                                               : std::string());
    _up = std::make_shared<ui::TextEditingController>(p.initial.uploadKbps ? speedLimitKbpsToMbps(*p.initial.uploadKbps)
                                                                           : std::string());
  }

  // A running save can keep this object alive after it leaves the tree, so the controllers are
  // released here instead of waiting for the destructor. Code that may run later must check
  // mounted() before it touches them.
  void dispose() override {
    _down.reset();
    _up.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::string& prefix = widget().props.keyPrefix;
    ui::WidgetList children{modeSelector(texts)};
    // Leaving mode limit only hides the fields. Their controllers keep the text, so it is there
    // again when the user switches back.
    if (_mode == SpeedLimitMode::limit) {
      children.push_back(ui::SizedBox::create({.height = 14}));
      children.push_back(ui::Row::create(
          {.crossAxisAlignment = ui::CrossAxisAlignment::start,
           .children = {ui::Expanded::create({.child = field(texts, _down, "speed_limit_download", prefix + "-download")}),
                        ui::SizedBox::create({.width = 12}),
                        ui::Expanded::create({.child = field(texts, _up, "speed_limit_upload", prefix + "-upload")})}}));
      children.push_back(ui::SizedBox::create({.height = 6}));
      children.push_back(
          ui::Text::create({.data = texts.tr("speed_limit_empty_direction_hint"), .style = editorStyle(12, KorvelPalette::muted)}));
    }
    // At most one of _error and _saved is set: each path that sets one clears the other.
    if (_error) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(ui::Text::create(
          {.key = key(prefix + "-error"), .data = *_error, .style = editorStyle(13, KorvelPalette::danger, ui::FontWeight::w500)}));
    }
    if (_saved) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(
          ui::Text::create({.key = key(prefix + "-saved"), .data = *_saved, .style = editorStyle(13, kSaved, ui::FontWeight::w500)}));
    }
    children.push_back(ui::SizedBox::create({.height = 14}));
    children.push_back(saveControl(texts));
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(children)});
  }

 private:
  // Works only while a shared_ptr owns the state, which createState ensures with make_shared; it
  // must not be called from a constructor.
  std::shared_ptr<SpeedLimitEditorState> self() {
    return std::static_pointer_cast<SpeedLimitEditorState>(shared_from_this());
  }

  // Inherit leaves the switch for the caller's label, or the guest wording when none is given. The
  // missing default case lets a compiler point out a mode added later.
  std::string modeLabel(const toolkit::l10n::Localizations& texts, SpeedLimitMode mode) const {
    switch (mode) {
      case SpeedLimitMode::limit:
        return texts.tr("speed_limit_mode_limit");
      case SpeedLimitMode::unlimited:
        return texts.tr("speed_limit_mode_unlimited");
      case SpeedLimitMode::inherit:
        break;
    }
    const std::optional<std::string>& label = widget().props.inheritLabel;
    return label ? *label : texts.tr("speed_limit_mode_inherit_guest");
  }

  ui::WidgetPtr modeSelector(const toolkit::l10n::Localizations& texts) {
    // The callbacks end up in widgets that can outlive a build, so they hold the state weakly:
    // they neither keep it alive nor call it once it has gone.
    std::weak_ptr<SpeedLimitEditorState> weak = self();
    ui::WidgetList segments;
    for (SpeedLimitMode mode : widget().props.modes) {
      const bool current = mode == _mode;
      // Stays empty while a save runs, so the segments are drawn without an action and the mode
      // cannot change under the save.
      std::function<void()> onTap;
      if (!_saving) {
        onTap = [weak, mode] {
          if (auto s = weak.lock(); s && s->mounted()) s->chooseMode(mode);
        };
      }
      ui::WidgetPtr face = ui::Container::create(
          {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
           .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 10})),
           .decoration = ui::BoxDecoration{.color = current ? KorvelPalette::accent : ui::Color(0x00000000),
                                           .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
           .child = ui::Text::create({.data = modeLabel(texts, mode),
                                      .style = editorStyle(13, current ? KorvelPalette::white : KorvelPalette::caption,
                                                           current ? ui::FontWeight::w700 : ui::FontWeight::w500),
                                      .textAlign = ui::TextAlign::center,
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis})});
      // A tap, the remote's activation keys and a reader's tap choose the mode.
      segments.push_back(ui::Expanded::create(
          {.child = ui::KeyedSubtree::create(
               {.key = key(widget().props.keyPrefix + "-mode-" + std::string(speedLimitModeName(mode))),
                .child = pressable({.onPressed = std::move(onTap), .ringRadius = 10, .semanticLabel = modeLabel(texts, mode)},
                                   std::move(face))})}));
    }
    return ui::Container::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(3)),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
         .child = ui::Row::create({.children = std::move(segments)})});
  }

  // The error of a field's text: none while empty or valid.
  static std::optional<std::string> fieldError(const toolkit::l10n::Localizations& texts, const std::string& value) {
    // The error codes are turned into texts at build time, so the message follows the current
    // localizations.
    const std::optional<SpeedLimitInputError> error = speedLimitFieldError(value);
    if (!error) return std::nullopt;
    return texts.tr(speedLimitInputErrorKey(*error));
  }

  // One rate field with its own message beneath. The message is not stored: each build works it
  // out from the controller's text, so it appears and goes as the user types, provided that typing
  // causes a rebuild, which edited() sees to.
  ui::WidgetPtr field(const toolkit::l10n::Localizations& texts, const std::shared_ptr<ui::TextEditingController>& controller,
                      const std::string& labelKey, const std::string& fieldKey) {
    std::weak_ptr<SpeedLimitEditorState> weak = self();
    // While saving, the field is read-only but stays in place with its text. The formatter limits
    // which characters get in, not their order, so the text still has to be checked as a number.
    ui::WidgetList column{ui::TextField::create(
        {.key = key(fieldKey),
         .controller = controller,
         .decoration = {.labelText = texts.tr(labelKey)},
         .style = editorStyle(15, KorvelPalette::white),
         .readOnly = _saving,
         .keyboardType = ui::TextInputType::decimal,
         .inputFormatters = {std::make_shared<ui::FilteringTextInputFormatter>(&rateCharacter)},
         .onChanged = [weak](const std::string&) {
           if (auto s = weak.lock(); s && s->mounted()) s->edited();
         }})};
    if (std::optional<std::string> error = fieldError(texts, controller->text())) {
      column.push_back(ui::SizedBox::create({.height = 4}));
      column.push_back(ui::Text::create({.key = key(fieldKey + "-field-error"),
                                         .data = *error,
                                         .style = editorStyle(12, KorvelPalette::warning),
                                         .maxLines = 2,
                                         .overflow = ui::TextOverflow::ellipsis}));
    }
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(column)});
  }

  ui::WidgetPtr saveControl(const toolkit::l10n::Localizations& texts) {
    const std::string saveKey = widget().props.keyPrefix + "-save";
    // The spinner replaces the button, so there is nothing to press until the save ends. Its key,
    // "-save-loading" after the prefix, tells the two states apart.
    if (_saving) {
      return ui::Center::create({.key = key(saveKey + "-loading"),
                                 .child = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent, .size = 28})});
    }
    std::weak_ptr<SpeedLimitEditorState> weak = self();
    return ui::Center::create({.child = PrimaryTextButton::create({.key = key(saveKey),
                                                                   .label = texts.tr("save"),
                                                                   .onPressed =
                                                                       [weak] {
                                                                         if (auto s = weak.lock(); s && s->mounted()) s->save();
                                                                       },
                                                                   .width = 240,
                                                                   .height = 48})});
  }

  // The setState is needed even when no flag changes, because the field messages are computed in
  // build. An error returned by the save operation stays while the user types; it goes with the
  // next save or a change of mode. The saved text goes at the first edit, as it no longer
  // describes the form.
  void edited() {
    setState([&] {
      _saved.reset();
      if (_errorIsEmptyFields) {
        _error.reset();
        _errorIsEmptyFields = false;
      }
    });
  }

  void chooseMode(SpeedLimitMode mode) {
    // Repeats the check made in modeSelector, since a callback from a build before the save began
    // may still arrive.
    if (_saving) return;
    setState([&] {
      _mode = mode;
      _error.reset();
      _errorIsEmptyFields = false;
      _saved.reset();
    });
  }

  // The limit the form describes; none while a field is wrong or, in mode limit, both are
  // empty.
  std::optional<SpeedLimit> value() const {
    // The other modes carry no rates, so text left in the hidden fields is neither sent nor able
    // to block the save.
    if (_mode != SpeedLimitMode::limit) return SpeedLimit{.mode = _mode};
    // Checked before converting, so that a wrong entry stops the save instead of passing for an
    // absent rate.
    if (speedLimitFieldError(_down->text()) || speedLimitFieldError(_up->text())) return std::nullopt;
    SpeedLimit limit{.mode = SpeedLimitMode::limit,
                     .downloadKbps = speedLimitMbpsToKbps(_down->text()),
                     .uploadKbps = speedLimitMbpsToKbps(_up->text())};
    // One rate is enough: "8" with an empty upload field gives a download of 8000 kbit/s and no
    // upload rate. With both absent there is no limit to describe.
    if (!limit.downloadKbps && !limit.uploadKbps) return std::nullopt;
    return limit;
  }

  void save() {
    if (_saving) return;
    const std::optional<SpeedLimit> limit = value();
    if (!limit) {
      // value() gives none for two reasons, told apart here. Two blank fields have no message of
      // their own, so the form shows one; a wrong entry already has its message under the field,
      // so the form's error is cleared.
      const bool bothEmpty = _mode == SpeedLimitMode::limit && text::isBlank(_down->text()) && text::isBlank(_up->text());
      setState([&] {
        _saved.reset();
        _errorIsEmptyFields = bothEmpty;
        if (bothEmpty) {
          _error = ui::Localizations::of(context()).tr("speed_limit_err_empty");
        } else {
          _error.reset();
        }
      });
      return;
    }
    // Sets _saving before the task starts, so a second call to save() returns at its first line
    // and the next build shows the locked form.
    setState([&] {
      _saving = true;
      _error.reset();
      _errorIsEmptyFields = false;
      _saved.reset();
    });
    // Nobody waits for the task. Its outcome reaches the user through the state it sets, so the
    // returned task itself is dropped.
    saveTask(self(), *limit).ignore();
  }

  // Static, with both arguments by value: the coroutine outlives the call to save(), so its frame
  // must own the limit and keep the state alive across the wait. Being alive is not the same as
  // being mounted, hence the checks below.
  static Task<> saveTask(std::shared_ptr<SpeedLimitEditorState> self, SpeedLimit limit) {
    std::optional<std::string> answer;
    try {
      // The call stands inside the try along with the await, so an exception thrown while starting
      // the operation is handled like one from its result.
      Future<std::optional<std::string>> saving = self->widget().props.save(limit);
      answer = co_await saving;
    } catch (const std::exception& e) {
      // A save operation that fails outright reads as the general failure text.
      log::debug(kLogTag, std::string("save error: ") + e.what());
      // The localizations are looked up through the context, so this is done only while mounted.
      // Otherwise answer stays none, which is not taken for success because the next check returns
      // first.
      if (self->mounted()) answer = ui::Localizations::of(self->context()).tr("unexpected_error");
    }
    // The editor may have been closed during the wait; then there is nothing left to update.
    if (!self->mounted()) co_return;
    // Unlocks the form and shows the outcome in one rebuild. With no answer, _error is none and
    // _saved gets its text; with the answer "Too high", _error holds that and _saved is none.
    // _errorIsEmptyFields is still false from save(), so typing will not clear this error.
    self->setState([&] {
      self->_saving = false;
      self->_error = answer;
      self->_saved = answer ? std::nullopt : std::optional<std::string>(ui::Localizations::of(self->context()).tr("speed_limit_saved"));
    });
  }

  // Only a placeholder until initState picks the mode.
  SpeedLimitMode _mode = SpeedLimitMode::unlimited;
  std::shared_ptr<ui::TextEditingController> _down;
  std::shared_ptr<ui::TextEditingController> _up;
  // True from the moment a save starts until its answer is handled; mode segments, fields and save
  // button all depend on it.
  bool _saving = false;
  std::optional<std::string> _error;
  // The error text is the one about both fields being empty (typing clears it).
  bool _errorIsEmptyFields = false;
  std::optional<std::string> _saved;
};

}  // namespace

std::shared_ptr<ui::StateBase> SpeedLimitEditor::createState() const {
  return std::make_shared<SpeedLimitEditorState>();
}

}  // namespace korvel::app
