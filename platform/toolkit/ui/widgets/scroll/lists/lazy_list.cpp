#include "platform/toolkit/ui/widgets/scroll/lists/lazy_list.h"

#include <exception>
#include <map>
#include <set>

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/widgets/effects/repaint_boundary.h"
#include "platform/toolkit/ui/widgets/framework/build_owner.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

namespace {

// Builds and drops rows when its render object asks, during layout.
class LazyListElement final : public RenderObjectElement, public LazyListChildManager {
 public:
  using RenderObjectElement::RenderObjectElement;

  void mount(Element* parent, Slot slot) override {
    RenderObjectElement::mount(parent, slot);
    list().setManager(this);
  }

  void update(WidgetPtr newWidget) override {
    RenderObjectElement::update(std::move(newWidget));
    // The builder may give other rows now: each present row is built again at layout.
    _current.clear();
    list().markNeedsLayout();
  }

  void unmount() override {
    list().setManager(nullptr);
    RenderObjectElement::unmount();
  }

  void visitChildren(const std::function<void(Element&)>& visitor) const override {
    for (const auto& [index, child] : _rows) visitor(*child);
  }

  void forgetChild(Element& child) override {
    for (auto it = _rows.begin(); it != _rows.end(); ++it) {
      if (it->second.get() == &child) {
        _current.erase(it->first);
        _rows.erase(it);
        return;
      }
    }
  }

  void insertRenderObjectChild(RenderObjectPtr child, Slot slot) override { list().insertRow(slot.index, std::move(child)); }
  void moveRenderObjectChild(RenderObject& child, Slot, Slot newSlot) override { list().moveRow(child, newSlot.index); }
  void removeRenderObjectChild(RenderObject& child, Slot) override { list().removeRow(child); }

  // ---- LazyListChildManager ----
  void buildRow(int index) override {
    if (_current.count(index) != 0) return;
    owner()->buildScope(this, [&] {
      WidgetPtr built = buildWidget(index);
      ElementPtr child;
      if (auto it = _rows.find(index); it != _rows.end()) {
        child = it->second;
        _rows.erase(it);
      }
      // A keyed row moved here from another index keeps its element; the one it displaces
      // waits at that index (for its own item, when that is built there or nearby).
      ElementPtr displaced;
      int from = index;
      if (built->key() && !(child && Widget::canUpdate(*child->widget(), *built))) {
        for (auto it = _rows.begin(); it != _rows.end(); ++it) {
          if (_current.count(it->first) == 0 && Widget::canUpdate(*it->second->widget(), *built)) {
            displaced = std::move(child);
            child = it->second;
            from = it->first;
            _rows.erase(it);
            break;
          }
        }
      }
      ElementPtr updated = updateChild(child, std::move(built), Slot{index});
      _rows[index] = updated;
      _current.insert(index);
      if (displaced) {
        // Its render object already traded places with the moved row's.
        updateSlotForChild(*displaced, Slot{from});
        _rows[from] = std::move(displaced);
      }
    });
  }

  void dropRow(int index) override {
    auto it = _rows.find(index);
    if (it == _rows.end()) return;
    owner()->buildScope(this, [&] {
      ElementPtr child = it->second;
      _rows.erase(it);
      _current.erase(index);
      updateChild(child, nullptr, Slot{index});
    });
  }

 protected:
  // A dependency changed (or the element was marked): rows are built again at layout.
  void performRebuild() override {
    _current.clear();
    list().markNeedsLayout();
    RenderObjectElement::performRebuild();
  }

 private:
  RenderLazyList& list() const { return static_cast<RenderLazyList&>(renderObject()); }

  WidgetPtr buildWidget(int index) {
    const auto& builder = static_cast<const LazyList&>(*widget()).props.itemBuilder;
    WidgetPtr built;
    try {
      if (builder) built = builder(*this, index);
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "build of row " + std::to_string(index) + " of " + widget()->describe());
      built = nullptr;
    }
    if (!built) return SizedBox::shrink();
    if (!static_cast<const LazyList&>(*widget()).props.addRepaintBoundaries) return built;
    return RepaintBoundary::create({.key = BoundaryKey::of(built->key()), .child = built});
  }

  std::map<int, ElementPtr> _rows;
  // Rows built from the present configuration.
  std::set<int> _current;
};

}  // namespace

ElementPtr LazyList::createElement() const { return std::make_shared<LazyListElement>(shared_from_this()); }

RenderObjectPtr LazyList::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderLazyList>(props.axis, props.itemCount, props.itemExtent, props.cacheExtent);
}

void LazyList::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  auto& list = static_cast<RenderLazyList&>(renderObject);
  list.setAxis(props.axis);
  list.setItemCount(props.itemCount);
  list.setItemExtent(props.itemExtent);
  list.setCacheExtent(props.cacheExtent);
}

}  // namespace korvel::toolkit::ui
