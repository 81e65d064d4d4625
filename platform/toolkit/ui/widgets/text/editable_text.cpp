#include "platform/toolkit/ui/widgets/text/editable_text.h"

#include <algorithm>

#include "lib/text/utf16.h"
#include "platform/toolkit/ui/services/text_input_service.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/text/editable_text_render.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/tap_region.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

Clipboard& clipboardOf(WidgetsBinding& binding) {
  if (auto* clip = binding.findService<Clipboard>()) return *clip;
  auto made = std::make_shared<InMemoryClipboard>();
  binding.setService<Clipboard>(made);
  return *made;
}

namespace {

bool typesText(const KeyEvent& e) {
  if (!e.character || e.character->empty()) return false;
  if (e.isControlPressed() || e.isMetaPressed() || e.isAltPressed()) return false;
  auto first = static_cast<unsigned char>((*e.character)[0]);
  return first >= 0x20 && first != 0x7F;
}

bool isEnter(LogicalKey key) { return key == LogicalKey::enter || key == LogicalKey::numpadEnter; }

class EditableTextStateImpl final : public EditableTextState {
 public:
  TextEditingController& controller() override {
    return widget().props.controller ? *widget().props.controller : *_ownController;
  }
  FocusNode& focusNode() override { return widget().props.focusNode ? *widget().props.focusNode : *_ownFocus; }
  std::shared_ptr<RenderEditable> renderEditable() const override { return _slot->box.lock(); }

  void initState() override {
    if (!widget().props.controller) _ownController = std::make_shared<TextEditingController>();
    if (!widget().props.focusNode) _ownFocus = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "EditableText"});
    listenTo(controllerPtr());
  }

  void didUpdateWidget(const EditableText& old) override {
    if (old.props.controller != widget().props.controller) {
      if (!widget().props.controller && !_ownController) {
        _ownController = std::make_shared<TextEditingController>(controllerPtr(old)->value().text);
      }
      listenTo(controllerPtr());
    }
    if (!widget().props.focusNode && !_ownFocus) {
      _ownFocus = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "EditableText"});
    }
    if (auto* service = inputService(); service != nullptr && isAttached()) service->updateState(*this);
  }

  void dispose() override {
    detachInput();
    _listening.reset();
    if (_ownController) _ownController->dispose();
    if (_ownFocus) _ownFocus->dispose();
  }

  WidgetPtr build(BuildContext& context) override {
    const auto& p = widget().props;
    _direction = p.textDirection.value_or(Directionality::of(context));
    std::weak_ptr<StateBase> weak = weak_from_this();
    auto self = [weak]() -> EditableTextStateImpl* {
      auto s = weak.lock();
      return s && s->mounted() ? static_cast<EditableTextStateImpl*>(s.get()) : nullptr;
    };
    WidgetPtr field = GestureDetector::create({
        .onTapUp = [self](const TapUpDetails& d) { if (auto* s = self()) s->handleTap(d.localPosition); },
        .behavior = HitTestBehavior::opaque,
        .child = EditableRender::create({.display = display(), .slot = _slot}),
    });
    field = Focus::create({
        .focusNode = p.focusNode ? p.focusNode : _ownFocus,
        .autofocus = p.autofocus,
        .onFocusChange = [self](bool focused) { if (auto* s = self()) s->handleFocusChange(focused); },
        .onKeyEvent = [self](FocusNode&, const KeyEvent& e) {
          auto* s = self();
          return s ? s->handleKey(e) : KeyEventResult::ignored;
        },
        .debugLabel = "EditableText",
        .child = field,
    });
    return TapRegion::create({
        .enabled = p.unfocusOnTapOutside,
        .onTapOutside = [self](const PointerEvent&) {
          if (auto* s = self(); s && s->focusNode().hasFocus()) s->focusNode().unfocus();
        },
        .child = field,
    });
  }

  // ---- TextInputClient ----
  TextInputConfiguration configuration() const override {
    const auto& p = widget().props;
    // A field of several lines tells the input method that its Enter breaks the line.
    const bool severalLines = multiline();
    return {.inputType = severalLines && p.keyboardType == TextInputType::text ? TextInputType::multiline : p.keyboardType,
            .obscureText = p.obscureText,
            .enableSuggestions = p.enableSuggestions && !p.obscureText,
            .autocorrect = p.autocorrect && !p.obscureText,
            .inputAction = severalLines && p.textInputAction == TextInputAction::done ? TextInputAction::newline
                                                                                       : p.textInputAction,
            .maxLength = p.maxLength};
  }

  TextInputSnapshot snapshot() const override {
    const TextEditingValue& v = value();
    return {.text = v.text, .cursor = v.selection.extentOffset, .anchor = v.selection.baseOffset,
            .composing = v.composing};
  }

  Rect caretRect() const override {
    auto box = renderEditable();
    if (!box || !box->hasSize()) return {};
    Rect local = box->caretRect();
    Offset topLeft = box->localToGlobal(local.topLeft());
    return Rect::fromOffsetSize(topLeft, local.size());
  }

  void applyComposition(const TextComposition& c) override {
    if (!mounted() || widget().props.readOnly) return;
    TextEditingValue v = value();
    bool empty = c.commitText.empty() && c.replacementLength == 0 && c.preeditText.empty();
    if (empty && !v.composing) return;  // nothing to do: keep the selection
    // The composing text (or the selection) goes first, as typing would replace it.
    if (v.composing) {
      v = v.replaced(*v.composing, "");
    } else if (!v.selection.isCollapsed()) {
      v = v.replaced(v.selection.range(), "");
    }
    if (!c.commitText.empty() || c.replacementLength != 0) {
      int start = v.selection.extentOffset + c.replacementStart;
      v = v.replaced({start, start + c.replacementLength}, c.commitText);
    }
    if (!c.preeditText.empty()) {
      int at = v.selection.extentOffset;
      v = v.replaced({at, at}, c.preeditText);
      int length = v.selection.extentOffset - at;
      v.composing = TextRange{at, at + length};
      v.selection = TextSelection::collapsed(at + std::clamp(c.preeditCursor.value_or(length), 0, length));
    }
    commitEdit(v);
  }

  void performAction(TextInputAction action) override {
    if (action != TextInputAction::newline) submit();
  }

  void connectionClosed() override { _attached = false; }

 private:
  const std::shared_ptr<TextEditingController>& controllerPtr() const {
    return widget().props.controller ? widget().props.controller : _ownController;
  }
  const std::shared_ptr<TextEditingController>& controllerPtr(const EditableText& w) const {
    return w.props.controller ? w.props.controller : _ownController;
  }
  const TextEditingValue& value() const { return controllerPtr()->value(); }

  void listenTo(const std::shared_ptr<TextEditingController>& c) {
    std::weak_ptr<StateBase> weak = weak_from_this();
    _listening = c->addScopedListener([weak] {
      auto s = weak.lock();
      if (!s || !s->mounted()) return;
      auto& self = static_cast<EditableTextStateImpl&>(*s);
      self.setState();
      if (auto* service = self.inputService(); service != nullptr && self.isAttached()) service->updateState(self);
    });
  }

  TextInputService* inputService() const {
    if (!mounted()) return nullptr;
    return WidgetsBinding::of(context()).findService<TextInputService>();
  }
  bool isAttached() const {
    auto* service = inputService();
    return _attached && service != nullptr && service->client().get() == static_cast<const TextInputClient*>(this);
  }

  void attachInput() {
    auto* service = inputService();
    if (service == nullptr) return;
    service->attach(std::shared_ptr<TextInputClient>(shared_from_this(), static_cast<TextInputClient*>(this)));
    _attached = true;
  }
  void detachInput() {
    if (auto* service = inputService(); service != nullptr && _attached) service->detach(*this);
    _attached = false;
  }

  void handleFocusChange(bool focused) {
    if (focused) {
      attachInput();
    } else {
      // The composing text stays as typed; composing ends with the connection.
      TextEditingValue v = value();
      if (v.composing) {
        v.composing.reset();
        controller().setValue(v);
      }
      detachInput();
    }
    setState();
  }

  void handleTap(Offset local) {
    if (!focusNode().hasFocus()) focusNode().requestFocus();
    auto box = renderEditable();
    if (!box) return;
    int offset = realOffset(box->positionForLocal(local));
    TextEditingValue v = value();
    v.selection = TextSelection::collapsed(offset);
    controller().setValue(v);
  }

  // ---- editing ----
  void commitEdit(const TextEditingValue& proposed) {
    TextEditingValue old = value();
    TextEditingValue next = applyFormatters(widget().props.inputFormatters, old, proposed.clamped());
    controller().setValue(next);
    if (next.text != old.text && widget().props.onChanged) widget().props.onChanged(next.text);
  }
  void moveSelection(TextSelection selection) {
    TextEditingValue v = value();
    v.selection = selection;
    v.composing.reset();
    controller().setValue(v);
  }
  void insert(std::string_view text) {
    const TextEditingValue& v = value();
    commitEdit(v.replaced(v.composing ? *v.composing : v.selection.range(), text));
  }
  void submit() {
    if (widget().props.onSubmitted) widget().props.onSubmitted(value().text);
  }
  bool copySelection(bool cut) {
    const TextEditingValue& v = value();
    if (v.selection.isCollapsed() || widget().props.obscureText) return false;
    clipboardOf(WidgetsBinding::of(context())).setText(utf16Slice(v.text, v.selection.start(), v.selection.end()));
    if (cut && !widget().props.readOnly) commitEdit(v.replaced(v.selection.range(), ""));
    return true;
  }

  KeyEventResult handleKey(const KeyEvent& e) {
    if (e.isUp()) return KeyEventResult::ignored;
    const bool readOnly = widget().props.readOnly;
    const TextEditingValue v = value();
    const TextSelection sel = v.selection;
    const bool shortcut = e.isControlPressed() || e.isMetaPressed();
    const LogicalKey key = e.logicalKey;
    if (shortcut && key == LogicalKey::character(U'a')) {
      moveSelection({0, v.length()});
    } else if (shortcut && key == LogicalKey::character(U'c')) {
      copySelection(false);
    } else if (shortcut && key == LogicalKey::character(U'x')) {
      copySelection(true);
    } else if (shortcut && key == LogicalKey::character(U'v')) {
      auto pasted = clipboardOf(WidgetsBinding::of(context())).text();
      if (!readOnly && pasted) insert(*pasted);
    } else if (isEnter(key)) {
      if (!multiline()) {
        submit();
      } else if (!readOnly) {
        insert("\n");
      }
    } else if (multiline() && (key == LogicalKey::arrowUp || key == LogicalKey::arrowDown)) {
      const bool down = key == LogicalKey::arrowDown;
      auto box = renderEditable();
      const int target = box ? realOffset(box->verticalNeighbour(displayOffset(sel.extentOffset), down))
                             : (down ? v.length() : 0);
      moveSelection(e.isShiftPressed() ? TextSelection{sel.baseOffset, target} : TextSelection::collapsed(target));
    } else if (key == LogicalKey::backspace || key == LogicalKey::del) {
      if (readOnly) return KeyEventResult::handled;
      TextRange range = sel.range();
      if (range.isCollapsed()) {
        range = key == LogicalKey::backspace ? TextRange{previousCharacterBoundary(v.text, sel.extentOffset), sel.extentOffset}
                                             : TextRange{sel.extentOffset, nextCharacterBoundary(v.text, sel.extentOffset)};
      }
      if (!range.isCollapsed()) commitEdit(v.replaced(range, ""));
    } else if (key == LogicalKey::arrowLeft || key == LogicalKey::arrowRight || key == LogicalKey::home ||
               key == LogicalKey::end) {
      const CaretStep step = key == LogicalKey::arrowLeft ? CaretStep::left : CaretStep::right;
      int target;
      if (key == LogicalKey::home) {
        target = 0;
      } else if (key == LogicalKey::end) {
        target = v.length();
      } else if (!sel.isCollapsed() && !e.isShiftPressed()) {
        target = selectionEdge(sel, step);
      } else {
        target = visualStep(sel.extentOffset, step);
      }
      moveSelection(e.isShiftPressed() ? TextSelection{sel.baseOffset, target} : TextSelection::collapsed(target));
    } else if (typesText(e)) {
      if (!readOnly) insert(*e.character);
    } else {
      return KeyEventResult::ignored;
    }
    return KeyEventResult::handled;
  }

  bool multiline() const { return widget().props.maxLines > 1; }

  // ---- caret movement on screen ----
  // Whether a step that way goes forwards through the text when nothing is laid out yet.
  bool stepsForward(CaretStep step) const { return (step == CaretStep::right) == isLeftToRight(_direction); }

  // One step left or right on screen from a real offset, through the laid-out line: in a
  // secret through its bullets, mapped back to the character they stand for.
  int visualStep(int from, CaretStep step) const {
    auto box = renderEditable();
    if (!box) {
      return stepsForward(step) ? nextCharacterBoundary(value().text, from)
                                : previousCharacterBoundary(value().text, from);
    }
    return realOffset(box->visualNeighbour(displayOffset(from), step));
  }

  // The selection's end that lies on that side on screen.
  int selectionEdge(TextSelection sel, CaretStep step) const {
    auto box = renderEditable();
    bool startIsLeft = isLeftToRight(_direction);
    if (box && box->hasSize()) {
      const double start = box->caretRectAt(displayOffset(sel.start())).left;
      const double end = box->caretRectAt(displayOffset(sel.end())).left;
      if (start != end) startIsLeft = start < end;
    }
    return (step == CaretStep::left) == startIsLeft ? sel.start() : sel.end();
  }

  // ---- display ----
  // Offsets between the text and what is shown: the same, or, for a secret, one bullet per
  // user-perceived character (an offset inside a character maps to the bullet before it).
  int unitsPerBullet() const { return std::max(1, int(text::utf16Length(widget().props.obscuringCharacter))); }
  int displayOffset(int real) const {
    if (!widget().props.obscureText) return real;
    return charactersBefore(value().text, real) * unitsPerBullet();
  }
  int realOffset(int shown) const {
    if (!widget().props.obscureText) return shown;
    return utf16OffsetAfterCharacters(value().text, shown / unitsPerBullet());
  }

  EditableDisplay display() {
    const auto& p = widget().props;
    const TextEditingValue& v = value();
    std::string shown = v.text;
    if (p.obscureText) {
      shown.clear();
      const int characters = characterCount(v.text);
      for (int i = 0; i < characters; ++i) shown += p.obscuringCharacter;
    }
    TextStyle style = p.style.value_or(TextStyle{});
    if (!style.fontSize) style.fontSize = 16;
    if (!style.color) style.color = Color(0xFF1B1B1F);
    TextSpan span{.text = {}, .style = style, .children = {}, .placeholder = std::nullopt};
    if (v.composing) {
      int a = displayOffset(v.composing->start), b = displayOffset(v.composing->end);
      TextStyle underline{};
      underline.decoration = TextDecoration::underline;
      span.children.push_back(TextSpan{.text = utf16Slice(shown, 0, a)});
      span.children.push_back(TextSpan{.text = utf16Slice(shown, a, b), .style = underline});
      span.children.push_back(TextSpan{.text = utf16Slice(shown, b, int(text::utf16Length(shown)))});
    } else {
      span.text = shown;
    }
    bool focused = focusNode().hasFocus();
    return {.text = std::move(span),
            .selection = {displayOffset(v.selection.baseOffset), displayOffset(v.selection.extentOffset)},
            .showCaret = focused && !p.readOnly,
            .cursorColor = p.cursorColor,
            .selectionColor = p.selectionColor,
            .cursorWidth = 2,
            .obscured = p.obscureText,
            .focused = focused,
            .readOnly = p.readOnly,
            .textDirection = _direction,
            .textAlign = p.textAlign,
            .minLines = std::max(1, p.minLines),
            .maxLines = std::max({1, p.minLines, p.maxLines})};
  }

  std::shared_ptr<TextEditingController> _ownController;
  FocusNodePtr _ownFocus;
  async::ListenerHandle _listening;
  std::shared_ptr<RenderEditableSlot> _slot = std::make_shared<RenderEditableSlot>();
  bool _attached = false;
  // The direction of the last build (the props' or the ambient one).
  TextDirection _direction = TextDirection::ltr;
};

}  // namespace

std::shared_ptr<StateBase> EditableText::createState() const { return std::make_shared<EditableTextStateImpl>(); }

}  // namespace korvel::toolkit::ui
