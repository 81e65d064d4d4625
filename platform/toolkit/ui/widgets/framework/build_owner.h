#pragma once

// BuildOwner: the build side of a widget tree. Elements that need building (setState,
// changed dependencies) are listed here; buildScope() rebuilds them, shallowest first, each
// once (an element dirtied meanwhile is built in the same scope); finalizeTree() unmounts
// the elements removed during the frame that nobody took back (GlobalKey reparenting),
// disposing their states, children first.
//
//   BuildOwner owner([&] { scheduler.scheduleFrame(); });   // called when the first element gets dirty
//   owner.buildScope(root);                                 // in the frame, before layout
//   owner.finalizeTree();                                   // at the end of the frame
//
// The binding owns one; every element of its tree reaches it through owner().

#include <functional>
#include <memory>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::ui {

class WidgetsBinding;

class BuildOwner {
 public:
  explicit BuildOwner(std::function<void()> onBuildScheduled = {});
  ~BuildOwner();
  BuildOwner(const BuildOwner&) = delete;
  BuildOwner& operator=(const BuildOwner&) = delete;

  void setOnBuildScheduled(std::function<void()> fn) { _onBuildScheduled = std::move(fn); }
  // The binding this owner belongs to (null for a bare owner in tests).
  WidgetsBinding* binding() const { return _binding; }
  void setBinding(WidgetsBinding* binding) { _binding = binding; }

  // Lists a dirty element for the next buildScope.
  void scheduleBuildFor(Element& element);
  // Runs `callback` (if any), then rebuilds every dirty element. `context` is the element
  // the scope belongs to (the root, or a LayoutBuilder building during layout).
  void buildScope(Element* context, const std::function<void()>& callback = {});
  bool debugBuilding() const { return _building; }
  std::size_t dirtyElementCount() const { return _dirty.size(); }

  // Unmounts the inactive elements.
  void finalizeTree();
  std::size_t inactiveElementCount() const { return _inactive.size(); }

 private:
  friend class Element;
  void addInactive(ElementPtr element);
  // Takes an element back from the inactive list; false when it was not there.
  bool removeInactive(Element& element);
  bool isInactive(const Element& element) const;

  std::function<void()> _onBuildScheduled;
  WidgetsBinding* _binding = nullptr;
  std::vector<ElementPtr> _dirty;
  bool _dirtyNeedsSorting = false;
  bool _building = false;
  std::vector<ElementPtr> _inactive;
};

}  // namespace korvel::toolkit::ui
