#include "platform/toolkit/ui/widgets/framework/build_owner.h"

#include <algorithm>
#include <exception>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

namespace {

bool shallowerFirst(const ElementPtr& a, const ElementPtr& b) { return a->depth() < b->depth(); }

// Runs fn on `element`, sending an exception to the unhandled-error handler instead of the
// caller ("<what> of <widget>"; the text is only made when something failed).
template <class Fn>
void guarded(const char* what, Element& element, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), std::string(what) + " of " + element.widget()->describe());
  }
}

}  // namespace

BuildOwner::BuildOwner(std::function<void()> onBuildScheduled) : _onBuildScheduled(std::move(onBuildScheduled)) {}

BuildOwner::~BuildOwner() = default;

void BuildOwner::scheduleBuildFor(Element& element) {
  if (element._inDirtyList) {
    _dirtyNeedsSorting = true;
    return;
  }
  const bool first = _dirty.empty();
  element._inDirtyList = true;
  _dirty.push_back(element.shared_from_this());
  _dirtyNeedsSorting = true;
  // Elements dirtied during a build are built in that same scope.
  if (first && !_building && _onBuildScheduled) _onBuildScheduled();
}

void BuildOwner::buildScope(Element* context, const std::function<void()>& callback) {
  if (_building) {
    // A nested scope (a layout callback during a build): the outer loop picks up whatever
    // gets dirty.
    if (callback) callback();
    return;
  }
  _building = true;
  try {
    if (callback) callback();
    std::stable_sort(_dirty.begin(), _dirty.end(), shallowerFirst);
    _dirtyNeedsSorting = false;
    std::size_t index = 0;
    std::size_t known = _dirty.size();
    while (index < _dirty.size()) {
      ElementPtr element = _dirty[index];
      guarded("build", *element, [&] { element->rebuild(); });
      ++index;
      if (known < _dirty.size() || _dirtyNeedsSorting) {
        // Elements were dirtied meanwhile: sort again and step back to the first one that
        // still needs building (it may sort before the current position).
        std::stable_sort(_dirty.begin(), _dirty.end(), shallowerFirst);
        _dirtyNeedsSorting = false;
        known = _dirty.size();
        while (index > 0 && _dirty[index - 1]->dirty() && _dirty[index - 1]->active()) --index;
      }
    }
  } catch (...) {
    for (auto& element : _dirty) element->_inDirtyList = false;
    _dirty.clear();
    _building = false;
    throw;
  }
  (void)context;
  for (auto& element : _dirty) element->_inDirtyList = false;
  _dirty.clear();
  _building = false;
}

void BuildOwner::addInactive(ElementPtr element) {
  std::function<void(Element&)> deactivateAll = [&](Element& e) {
    guarded("deactivate", e, [&] { e.deactivate(); });
    e.visitChildren(deactivateAll);
  };
  // An element already inactive (inside a removed subtree, taken by a GlobalKey) was
  // deactivated with that subtree.
  if (element->active()) deactivateAll(*element);
  _inactive.push_back(std::move(element));
}

bool BuildOwner::removeInactive(Element& element) {
  auto it = std::find_if(_inactive.begin(), _inactive.end(), [&](const ElementPtr& e) { return e.get() == &element; });
  if (it == _inactive.end()) return false;
  _inactive.erase(it);
  return true;
}

bool BuildOwner::isInactive(const Element& element) const {
  return std::any_of(_inactive.begin(), _inactive.end(), [&](const ElementPtr& e) { return e.get() == &element; });
}

void BuildOwner::finalizeTree() {
  std::function<void(Element&)> unmountAll = [&](Element& e) {
    e.visitChildren(unmountAll);
    guarded("unmount", e, [&] { e.unmount(); });
  };
  while (!_inactive.empty()) {
    auto elements = std::move(_inactive);
    _inactive.clear();
    for (auto& element : elements) unmountAll(*element);
  }
}

}  // namespace korvel::toolkit::ui
