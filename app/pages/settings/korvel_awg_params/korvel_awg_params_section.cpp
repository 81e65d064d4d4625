#include "app/pages/settings/korvel_awg_params/korvel_awg_params_section.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/settings/korvel_awg_params/korvel_awg_apply_confirm.h"
#include "app/pages/settings/korvel_awg_params/korvel_awg_form.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/server_settings/korvel_awg_params_calls.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;
using Result = DataOrFailure<KorvelAWGParams>;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

enum class ApplyPhase { applying, applied };

constexpr double kFieldWidth = 96;

ui::TextStyle bodyStyle(ui::Color color, double size = 14) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size};
}

// A load or save operation that throws counts as failed with its message.
Task<Result> guarded(Task<Result> call) {
  try {
    co_return co_await call;
  } catch (const std::exception& e) {
    co_return Result::failure(e.what(), std::current_exception());
  }
}

class KorvelAWGParamsSectionState final : public ui::State<KorvelAWGParamsSection> {
 public:
  void initState() override {
    for (const AWGFieldSpec& spec : awgFieldSpecs()) {
      _fields.emplace(spec.key, std::make_shared<ui::TextEditingController>());
    }
    // Created loading: the first load needs no redraw of its own.
    loadTask(self()).ignore();
  }

  void dispose() override {
    _fields.clear();
    ui::State<KorvelAWGParamsSection>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList children = {
        ui::Row::create({.children = {ui::Expanded::create({.child = ui::Text::create(
                                                                {.data = texts.tr("korvel_awg_params_title"),
                                                                 .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                        .fontFamily = KorvelPalette::kFontFamily,
                                                                                        .fontSize = 18,
                                                                                        .fontWeight = ui::FontWeight::w700}})}),
                                      ui::IconButton::create({.key = key("korvel-awg-help-button"),
                                                              .icon = AppIcons::helpOutline,
                                                              .onPressed = [this] { _showHelp(); },
                                                              .color = KorvelPalette::caption,
                                                              .tooltip = texts.tr("korvel_awg_help_title")})}}),
        ui::Text::create({.data = texts.tr("korvel_awg_params_description"), .style = bodyStyle(KorvelPalette::muted)}),
        ui::SizedBox::create({.height = 16}),
    };
    if (_loading) {
      children.push_back(ui::Row::create(
          {.children = {ui::CircularProgressIndicator::create(
              {.key = key("korvel-awg-loading"), .color = KorvelPalette::accent, .strokeWidth = 3, .size = 24})}}));
    } else if (_loadError) {
      children.push_back(BodySimpleText::create({.text = *_loadError, .color = ui::Colors::redAccent}));
      children.push_back(ui::SizedBox::create({.height = 8}));
      children.push_back(ui::Row::create(
          {.mainAxisAlignment = ui::MainAxisAlignment::center,
           .children = {ui::TextButton::create({.key = key("korvel-awg-retry"),
                                                .onPressed = [this] { _load(self()); },
                                                .child = ui::Text::create({.data = texts.tr("reload")})})}}));
    } else if (_loaded) {
      appendForm(children, texts);
    }
    return ui::Column::create({.key = key("korvel-awg-params-section"),
                               .mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(children)});
  }

 private:
  std::shared_ptr<KorvelAWGParamsSectionState> self() {
    return std::static_pointer_cast<KorvelAWGParamsSectionState>(shared_from_this());
  }

  KorvelAWGParamsLoad loadOperation() const {
    if (widget().props.load) return widget().props.load;
    return [](std::string serviceId) { return getKorvelAWGParams(std::move(serviceId)); };
  }
  KorvelAWGParamsSave saveOperation() const {
    if (widget().props.save) return widget().props.save;
    return [](std::string serviceId, KorvelAWGParams params) {
      return updateKorvelAWGParams(std::move(serviceId), std::move(params));
    };
  }

  std::string tr(const std::string& k) const { return ui::Localizations::of(context()).tr(k); }

  void appendForm(ui::WidgetList& children, const toolkit::l10n::Localizations& texts) {
    const std::optional<std::string> preset = _matchingPresetKey();
    ui::WidgetList chips;
    for (const AWGPreset& p : awgPresets()) {
      chips.push_back(ui::ChoiceChip::create(
          {.key = key("korvel-awg-preset-" + p.key),
           .label = ui::Text::create({.data = texts.tr(p.labelKey)}),
           .selected = preset == p.key,
           .onSelected = _saving ? std::function<void(bool)>()
                                 : std::function<void(bool)>([this, params = p.params](bool) { _applyPreset(params); })}));
    }
    children.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
    children.push_back(ui::SizedBox::create({.height = 16}));

    ui::WidgetList fields;
    for (const AWGFieldSpec& spec : awgFieldSpecs()) fields.push_back(_numberField(spec));
    children.push_back(ui::Wrap::create({.spacing = 12, .runSpacing = 12, .children = std::move(fields)}));
    children.push_back(ui::SizedBox::create({.height = 16}));

    if (_phase) {
      const bool applying = *_phase == ApplyPhase::applying;
      ui::WidgetPtr mark = applying ? ui::WidgetPtr(ui::CircularProgressIndicator::create(
                                          {.color = KorvelPalette::accent, .strokeWidth = 2, .size = 18}))
                                    : ui::WidgetPtr(ui::Icon::create(
                                          {.icon = AppIcons::checkCircle, .size = 18, .color = ui::Color(0xFF3DDC84)}));
      children.push_back(ui::Row::create(
          {.key = key("korvel-awg-apply-status"),
           .children = {std::move(mark), ui::SizedBox::create({.width = 8}),
                        ui::Expanded::create({.child = ui::Text::create(
                                                  {.key = key(applying ? "korvel-awg-applying" : "korvel-awg-applied"),
                                                   .data = texts.tr(applying ? "korvel_awg_applying" : "korvel_awg_applied"),
                                                   .style = bodyStyle(KorvelPalette::white)})})}}));
      children.push_back(ui::SizedBox::create({.height = 12}));
    }
    if (_validationError) {
      children.push_back(BodySimpleText::create(
          {.key = key("korvel-awg-validation-error"), .text = *_validationError, .color = ui::Colors::redAccent}));
      children.push_back(ui::SizedBox::create({.height = 8}));
    }
    if (_saveError) {
      children.push_back(BodySimpleText::create(
          {.key = key("korvel-awg-save-error"), .text = *_saveError, .color = ui::Colors::redAccent}));
      children.push_back(ui::SizedBox::create({.height = 8}));
    }
    if (_saving) {
      children.push_back(ui::Row::create(
          {.mainAxisAlignment = ui::MainAxisAlignment::center,
           .children = {ui::CircularProgressIndicator::create(
               {.color = KorvelPalette::accent, .strokeWidth = 3, .size = 24})}}));
    } else {
      children.push_back(ui::Row::create(
          {.mainAxisAlignment = ui::MainAxisAlignment::center,
           .children = {ui::TextButton::create({.key = key("korvel-awg-save-button"),
                                                .onPressed = [this] { _save(); },
                                                .child = ui::Text::create({.data = texts.tr("save")})})}}));
    }
  }

  ui::WidgetPtr _numberField(const AWGFieldSpec& spec) {
    return ui::SizedBox::create(
        {.width = kFieldWidth,
         .child = ui::TextField::create({.key = key("korvel-awg-field-" + spec.key),
                                         .controller = _fields.at(spec.key),
                                         .decoration = {.labelText = spec.label},
                                         .style = bodyStyle(KorvelPalette::white),
                                         .readOnly = _saving,
                                         .autocorrect = false,
                                         .enableSuggestions = false,
                                         .keyboardType = ui::TextInputType::number,
                                         .inputFormatters = {ui::FilteringTextInputFormatter::digitsOnly()},
                                         // The preset chips follow the typing.
                                         .onChanged = [this](const std::string&) { setState(); }})});
  }

  std::vector<std::string> formTexts() const {
    std::vector<std::string> texts;
    for (const AWGFieldSpec& spec : awgFieldSpecs()) texts.push_back(_fields.at(spec.key)->text());
    return texts;
  }

  void _fillControllers(const KorvelAWGParams& params) {
    for (const AWGFieldSpec& spec : awgFieldSpecs()) _fields.at(spec.key)->setText(std::to_string(spec.read(params)));
  }

  std::optional<KorvelAWGParams> _readFormValues() const {
    if (!_loaded) return std::nullopt;
    return readAWGForm(*_loaded, formTexts());
  }

  std::optional<std::string> _matchingPresetKey() const { return matchingAWGPresetKey(_readFormValues()); }

  void _applyPreset(const KorvelAWGParams& params) {
    setState([&] {
      _fillControllers(params);
      _validationError.reset();
      _saveError.reset();
    });
  }

  void _showHelp() {
    ui::showDialog(context(), {.builder = [](ui::BuildContext& dialog) {
                     const toolkit::l10n::Localizations& texts = ui::Localizations::of(dialog);
                     ui::BuildContext* at = &dialog;
                     return ui::AlertDialog::create({
                         .title = ui::Text::create({.data = texts.tr("korvel_awg_help_title"),
                                                    .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                           .fontFamily = KorvelPalette::kFontFamily,
                                                                           .fontSize = 18,
                                                                           .fontWeight = ui::FontWeight::w700}}),
                         .content = ui::SingleChildScrollView::create({.child = ui::Text::create(
                                                                           {.data = texts.tr("korvel_awg_help_body"),
                                                                            .style = bodyStyle(KorvelPalette::white)})}),
                         .actions = {ui::TextButton::create({.key = key("korvel-awg-help-close"),
                                                             .onPressed =
                                                                 [at] {
                                                                   if (at->mounted()) ui::Navigator::of(*at).pop();
                                                                 },
                                                             .child = ui::Text::create({.data = texts.tr("ok")})})},
                         .backgroundColor = KorvelPalette::darkSurface,
                     });
                   }})
        .ignore();
  }

  static void _load(std::shared_ptr<KorvelAWGParamsSectionState> self) {
    self->setState([&] {
      self->_loading = true;
      self->_loadError.reset();
    });
    loadTask(self).ignore();
  }

  static Task<> loadTask(std::shared_ptr<KorvelAWGParamsSectionState> self) {
    const std::weak_ptr<KorvelAWGParamsSectionState> weak = self;
    Task<Result> loading = guarded(self->loadOperation()(self->widget().props.serviceId));
    // The section may close while the answer is on its way: hold it only weakly meanwhile.
    self.reset();
    const Result result = co_await loading;
    self = weak.lock();
    if (!self || !self->mounted()) co_return;
    self->setState([&] {
      self->_loading = false;
      if (const std::optional<KorvelAWGParams>& data = result.data()) {
        self->_loaded = *data;
        self->_fillControllers(*data);
      } else {
        self->_loadError = result.message().value_or(self->tr("unexpected_error"));
      }
    });
  }

  void _save() {
    if (_saving) return;
    const std::optional<KorvelAWGParams> values = _readFormValues();
    if (!values) {
      setState([&] { _validationError = tr("korvel_awg_error_invalid_number"); });
      return;
    }
    if (const std::optional<std::string> code = validateKorvelAWGParams(*values)) {
      setState([&] { _validationError = tr(korvelAWGParamsErrorLocalizationKey(*code)); });
      return;
    }
    setState([&] {
      _saving = true;
      _saveError.reset();
      _validationError.reset();
      _phase.reset();
    });
    saveTask(self(), *values).ignore();
  }

  static Task<> saveTask(std::shared_ptr<KorvelAWGParamsSectionState> self, KorvelAWGParams values) {
    const std::weak_ptr<KorvelAWGParamsSectionState> weak = self;
    const KorvelAWGParamsSectionProps props = self->widget().props;
    const KorvelAWGParamsLoad load = self->loadOperation();
    Task<Result> saving = guarded(self->saveOperation()(props.serviceId, values));
    self.reset();
    const Result saved = co_await saving;
    self = weak.lock();
    if (!self || !self->mounted()) co_return;
    if (!saved.isSuccess() || !saved.data()) {
      self->setState([&] {
        self->_saving = false;
        self->_saveError = saved.message().value_or(self->tr("unexpected_error"));
      });
      co_return;
    }
    self->setState([&] { self->_phase = ApplyPhase::applying; });
    self.reset();

    Task<std::optional<KorvelAWGParams>> confirming = confirmAWGApplied({
        .load = load,
        .serviceId = props.serviceId,
        .sent = values,
        .polls = props.confirmPolls,
        .pause = props.pollPause,
        .stillWanted =
            [weak] {
              const std::shared_ptr<KorvelAWGParamsSectionState> state = weak.lock();
              return state && state->mounted();
            },
    });
    const std::optional<KorvelAWGParams> applied = co_await confirming;
    self = weak.lock();
    if (!self || !self->mounted()) co_return;
    if (!applied) {
      self->setState([&] {
        self->_saving = false;
        self->_phase.reset();
        self->_saveError = self->tr("korvel_awg_verify_timeout");
      });
      co_return;
    }
    self->setState([&] {
      self->_saving = false;
      self->_loaded = *applied;
      self->_fillControllers(*applied);
      self->_saveError.reset();
      self->_phase = ApplyPhase::applied;
    });
    // The running tunnel of this service picks the new server settings up; its outcome is
    // not shown here.
    MyVPN::reconnectIfActive(props.serviceId).ignore();
  }

  std::map<std::string, std::shared_ptr<ui::TextEditingController>> _fields;
  bool _loading = true;
  std::optional<KorvelAWGParams> _loaded;
  std::optional<std::string> _loadError;
  bool _saving = false;
  std::optional<std::string> _saveError;
  std::optional<std::string> _validationError;
  std::optional<ApplyPhase> _phase;
};

}  // namespace

std::shared_ptr<ui::StateBase> KorvelAWGParamsSection::createState() const {
  return std::make_shared<KorvelAWGParamsSectionState>();
}

}  // namespace korvel::app
