#include "platform/toolkit/ui/material/text_input/text_field.h"

#include <algorithm>

#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/input/tap_region.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

namespace {

class TextFieldState final : public State<TextField> {
 public:
  void initState() override {
    if (!widget().props.controller) _ownController = std::make_shared<TextEditingController>();
    if (!widget().props.focusNode) _ownFocus = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "TextField"});
    listen();
  }

  void didUpdateWidget(const TextField& old) override {
    if (!widget().props.controller && !_ownController) {
      _ownController = std::make_shared<TextEditingController>(old.props.controller ? old.props.controller->text() : "");
    }
    if (!widget().props.focusNode && !_ownFocus) {
      _ownFocus = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "TextField"});
    }
    if (old.props.controller != widget().props.controller || old.props.focusNode != widget().props.focusNode) listen();
  }

  void dispose() override {
    _controllerListener.reset();
    _focusListener.reset();
    if (_ownController) _ownController->dispose();
    if (_ownFocus) _ownFocus->dispose();
  }

  WidgetPtr build(BuildContext& context) override {
    const auto& p = widget().props;
    const InputDecoration& d = p.decoration;
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& scheme = theme.colorScheme;
    const bool focused = focus()->hasFocus();
    const bool hasError = d.errorText.has_value();
    const Color accent = hasError ? scheme.error : focused ? scheme.primary : scheme.outline;

    TextStyle style = theme.textTheme.bodyLarge.merge(p.style.value_or(TextStyle{}));
    if (!style.color) style.color = scheme.onSurface;

    std::vector<TextInputFormatterPtr> formatters = p.inputFormatters;
    if (p.maxLength) formatters.push_back(std::make_shared<LengthLimitingTextInputFormatter>(*p.maxLength));

    WidgetPtr editable = EditableText::create({
        .controller = controller(),
        .focusNode = focus(),
        .style = style,
        .cursorColor = scheme.primary,
        .selectionColor = scheme.primary.withOpacity(0.3),
        .minLines = p.minLines,
        .maxLines = p.maxLines,
        .obscureText = p.obscureText,
        .readOnly = p.readOnly,
        .autofocus = p.autofocus,
        .autocorrect = p.autocorrect,
        .enableSuggestions = p.enableSuggestions,
        .keyboardType = p.keyboardType,
        .textInputAction = p.textInputAction,
        .maxLength = p.maxLength,
        .inputFormatters = std::move(formatters),
        .onChanged = p.onChanged,
        .onSubmitted = p.onSubmitted,
        // The whole decorated field is the tap region (below), not just the text line.
        .unfocusOnTapOutside = false,
    });
    WidgetList layers;
    if (d.hintText && controller()->text().empty()) {
      TextStyle hint = style;
      hint.color = scheme.onSurfaceVariant;
      layers.push_back(Text::create({.data = *d.hintText, .style = hint, .maxLines = std::max(1, p.maxLines)}));
    }
    layers.push_back(editable);
    WidgetList inner;
    if (d.labelText) {
      TextStyle label = theme.textTheme.bodySmall;
      label.color = hasError ? scheme.error : focused ? scheme.primary : scheme.onSurfaceVariant;
      inner.push_back(Text::create({.data = *d.labelText, .style = label, .maxLines = 1}));
      inner.push_back(SizedBox::create({.height = 2}));
    }
    inner.push_back(Stack::create({.children = std::move(layers)}));

    WidgetList row;
    if (d.prefixIcon) {
      row.push_back(Icon::create({.icon = *d.prefixIcon, .size = 20, .color = focused ? scheme.primary : scheme.onSurfaceVariant}));
      row.push_back(SizedBox::create({.width = 12}));
    }
    // The field's node below says what the label, the hint and the text say.
    row.push_back(Expanded::create({.child = ExcludeSemantics::create({.child = Column::create(
                                        {.mainAxisSize = MainAxisSize::min,
                                         .crossAxisAlignment = CrossAxisAlignment::start,
                                         .children = std::move(inner)})})}));
    if (d.suffixIcon) {
      row.push_back(SizedBox::create({.width = 8}));
      row.push_back(d.suffixIcon);
    }

    BorderSide side{.color = accent, .width = focused || hasError ? 2.0 : 1.0};
    BoxDecoration box;
    box.color = d.fillColor;
    const BorderRadius corners = d.borderRadius.value_or(BorderRadius::circular(8));
    if (d.border == InputBorderKind::outline) {
      box.border = Border::all(side);
      box.borderRadius = corners;
    } else if (d.border == InputBorderKind::underline) {
      box.border = Border{.bottom = side};
    } else if (d.fillColor) {
      box.borderRadius = corners;
    }
    WidgetPtr visible = DecoratedBox::create({
        .decoration = box,
        .child = Padding::create(
            {.padding = d.contentPadding.value_or(EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
             .child = Row::create({.children = std::move(row)})}),
    });
    if (d.constraints) visible = ConstrainedBox::create({.constraints = *d.constraints, .child = std::move(visible)});
    FocusNodePtr node = focus();
    std::function<void()> requestFocus = [node] { if (!node->hasFocus()) node->requestFocus(); };
    // One text field node: named by its label (else the hint), its text as the value but
    // never a secret's, and a tap that focuses it. A suffix control stays a node of its own.
    const std::optional<std::string> label = d.semanticsLabel ? d.semanticsLabel : d.labelText;
    const std::string name = label.value_or(d.hintText.value_or(""));
    WidgetList column{Semantics::create({
        .container = true,
        .label = name,
        .value = p.obscureText ? std::string() : controller()->text(),
        .hint = label ? d.hintText.value_or("") : std::string(),
        .textField = true,
        .obscured = p.obscureText,
        .readOnly = p.readOnly,
        .focusable = true,
        .focused = focused,
        .enabled = true,
        .onTap = requestFocus,
        .child = GestureDetector::create({
            .onTap = requestFocus,
            .behavior = HitTestBehavior::opaque,
            .child = std::move(visible),
        }),
    })};

    std::optional<std::string> below = hasError ? d.errorText : d.helperText;
    bool counter = p.maxLength && !d.hideCounter;
    if (below || counter) {
      TextStyle small = theme.textTheme.bodySmall;
      small.color = hasError ? scheme.error : scheme.onSurfaceVariant;
      WidgetList line;
      WidgetPtr note = Text::create({.data = below.value_or(""), .style = small});
      // A new error is announced.
      if (hasError) note = Semantics::create({.liveRegion = true, .child = note});
      line.push_back(Expanded::create({.child = note}));
      if (counter) {
        TextStyle count = theme.textTheme.bodySmall;
        count.color = scheme.onSurfaceVariant;
        std::string text = std::to_string(characterCount(controller()->text())) + " / " + std::to_string(*p.maxLength);
        line.push_back(Text::create({.data = std::move(text), .style = count}));
      }
      column.push_back(Padding::create({.padding = EdgeInsets::only({.left = 12, .top = 4, .right = 12}),
                                        .child = Row::create({.children = std::move(line)})}));
    }
    return TapRegion::create({
        .onTapOutside = [node](const PointerEvent&) { if (node->hasFocus()) node->unfocus(); },
        .child = Column::create({.mainAxisSize = MainAxisSize::min,
                                 .crossAxisAlignment = CrossAxisAlignment::stretch,
                                 .children = std::move(column)}),
    });
  }

 private:
  std::shared_ptr<TextEditingController> controller() const {
    return widget().props.controller ? widget().props.controller : _ownController;
  }
  FocusNodePtr focus() const { return widget().props.focusNode ? widget().props.focusNode : _ownFocus; }

  void listen() {
    std::weak_ptr<StateBase> weak = weak_from_this();
    auto rebuild = [weak] {
      if (auto s = weak.lock(); s && s->mounted()) s->setState();
    };
    _controllerListener = controller()->addScopedListener(rebuild);
    _focusListener = focus()->addScopedListener(rebuild);
  }

  std::shared_ptr<TextEditingController> _ownController;
  FocusNodePtr _ownFocus;
  async::ListenerHandle _controllerListener;
  async::ListenerHandle _focusListener;
};

}  // namespace

std::shared_ptr<StateBase> TextField::createState() const { return std::make_shared<TextFieldState>(); }

}  // namespace korvel::toolkit::ui
