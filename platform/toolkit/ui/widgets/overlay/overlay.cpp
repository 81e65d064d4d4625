#include "platform/toolkit/ui/widgets/overlay/overlay.h"

#include <algorithm>
#include <stdexcept>

#include "platform/toolkit/ui/widgets/visibility/offstage.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"

namespace korvel::toolkit::ui {

namespace {

struct OverlayEntryWidgetProps {
  KeyRef key;
  std::weak_ptr<OverlayEntry> entry;
};

// Holds one entry's place; its GlobalKey (the entry's) keeps the subtree's state while the
// entry moves between onstage and offstage.
class OverlayEntryWidget final : public PropsWidget<OverlayEntryWidget, StatefulWidget, OverlayEntryWidgetProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

class OverlayEntryWidgetState final : public State<OverlayEntryWidget> {
 public:
  WidgetPtr build(BuildContext& context) override {
    auto entry = widget().props.entry.lock();
    if (!entry || !entry->builder()) return Stack::create({});
    WidgetPtr built = entry->builder()(context);
    return built ? built : Stack::create({});
  }
};

std::shared_ptr<StateBase> OverlayEntryWidget::createState() const {
  return std::make_shared<OverlayEntryWidgetState>();
}

}  // namespace

OverlayEntry::OverlayEntry(OverlayEntryOptions options)
    : _options(std::move(options)), _key(GlobalKey::make(_options.debugLabel.empty() ? "overlay entry" : _options.debugLabel)) {}

void OverlayEntry::setOpaque(bool opaque) {
  if (_options.opaque == opaque) return;
  _options.opaque = opaque;
  if (_overlay != nullptr) _overlay->changed();
}

void OverlayEntry::setMaintainState(bool maintainState) {
  if (_options.maintainState == maintainState) return;
  _options.maintainState = maintainState;
  if (_overlay != nullptr) _overlay->changed();
}

void OverlayEntry::remove() {
  if (_overlay != nullptr) _overlay->remove(*this);
}

void OverlayEntry::markNeedsBuild() {
  if (auto* state = _key->currentStateBase(); state != nullptr && state->mounted()) state->setState();
}

std::shared_ptr<StateBase> Overlay::createState() const { return std::make_shared<OverlayState>(); }

OverlayState* Overlay::maybeOf(const BuildContext& context, bool rootOverlay) {
  if (auto* self = dynamic_cast<OverlayState*>(context.element().stateBase()); self != nullptr && !rootOverlay) {
    return self;
  }
  return rootOverlay ? context.findRootAncestorStateOfType<OverlayState>()
                     : context.findAncestorStateOfType<OverlayState>();
}

OverlayState& Overlay::of(const BuildContext& context, bool rootOverlay) {
  OverlayState* overlay = maybeOf(context, rootOverlay);
  if (overlay == nullptr) throw std::logic_error("Overlay::of: no Overlay encloses this context");
  return *overlay;
}

OverlayState::~OverlayState() {
  for (auto& entry : _entries) entry->_overlay = nullptr;
}

void OverlayState::initState() {
  for (const auto& entry : widget().props.initialEntries) {
    adopt(entry);
    _entries.push_back(entry);
  }
}

void OverlayState::dispose() {
  for (auto& entry : _entries) entry->_overlay = nullptr;
  _entries.clear();
}

void OverlayState::adopt(const OverlayEntryPtr& entry) {
  if (!entry) throw std::invalid_argument("OverlayState::insert: null entry");
  if (entry->_overlay != nullptr) throw std::logic_error("OverlayState::insert: the entry is already in an overlay");
  entry->_overlay = this;
}

bool OverlayState::contains(const OverlayEntry& entry) const {
  return std::any_of(_entries.begin(), _entries.end(), [&](const OverlayEntryPtr& e) { return e.get() == &entry; });
}

std::size_t OverlayState::insertionIndex(const OverlayEntryPtr& below, const OverlayEntryPtr& above) const {
  const OverlayEntryPtr& anchor = below ? below : above;
  if (!anchor) return _entries.size();
  auto it = std::find(_entries.begin(), _entries.end(), anchor);
  if (it == _entries.end()) throw std::invalid_argument("OverlayState::insert: the anchor entry is not in this overlay");
  const auto index = std::size_t(it - _entries.begin());
  return below ? index : index + 1;
}

void OverlayState::insert(const OverlayEntryPtr& entry, const OverlayEntryPtr& below, const OverlayEntryPtr& above) {
  insertAll({entry}, below, above);
}

void OverlayState::insertAll(const std::vector<OverlayEntryPtr>& entries, const OverlayEntryPtr& below,
                             const OverlayEntryPtr& above) {
  if (entries.empty()) return;
  const std::size_t index = insertionIndex(below, above);
  for (const auto& entry : entries) adopt(entry);
  _entries.insert(_entries.begin() + std::ptrdiff_t(index), entries.begin(), entries.end());
  changed();
}

void OverlayState::remove(OverlayEntry& entry) {
  auto it = std::find_if(_entries.begin(), _entries.end(), [&](const OverlayEntryPtr& e) { return e.get() == &entry; });
  if (it == _entries.end()) return;
  entry._overlay = nullptr;
  _entries.erase(it);
  changed();
}

void OverlayState::changed() {
  if (mounted()) setState();
}

WidgetPtr OverlayState::build(BuildContext& context) {
  (void)context;
  // From the top down: onstage until (and including) the first opaque entry; below it only
  // the entries that keep their state, offstage.
  WidgetList children;
  bool covered = false;
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
    const OverlayEntryPtr& entry = *it;
    if (covered && !entry->maintainState()) continue;
    const bool onstage = !covered;
    if (!entry->_widget) entry->_widget = OverlayEntryWidget::create({.key = entry->globalKey(), .entry = entry});
    children.push_back(Offstage::create(
        {.key = ObjectKey::make(entry),
         .offstage = !onstage,
         .child = TickerMode::create(
             {.enabled = onstage, .child = entry->_widget})}));
    if (entry->opaque()) covered = true;
  }
  std::reverse(children.begin(), children.end());
  return Stack::create({.fit = StackFit::expand, .children = std::move(children)});
}

}  // namespace korvel::toolkit::ui
