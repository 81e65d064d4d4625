#pragma once

// RenderObject: a node of the render tree, which lays out, paints and hit-tests. Boxes
// (render_box.h) are the one layout protocol so far; the tree machinery here does not
// depend on it, so another protocol (slivers) can sit beside it.
//
// Ownership: render objects live in std::shared_ptr (make them with std::make_shared);
// a parent owns its children, an element owns the render object it made. parent() is a
// plain pointer back up.
//
// A subclass with children:
//   - keeps them (std::shared_ptr), calls adoptChild(child) when one comes and
//     dropChild(child) when it goes, and lists them in visitChildren (paint order);
//   - gives each child its parent data in setupParentData (BoxParentData for an offset);
//   - implements the child model the widgets layer drives: setChildRenderObject for one
//     child, insert/move/removeChildRenderObject for a list (the defaults throw
//     std::logic_error: "this object takes no children").
// Layout: performLayout() lays out the children (child.layout(constraints, parentUsesSize))
// and sets its own size; markNeedsLayout() when an input of layout changes. A node whose
// size does not depend on its children's (parentUsesSize false, tight constraints, or
// sizedByParent) is a relayout boundary: re-laying it out never disturbs its parent.
// Paint: paint(context, offset) draws this node and calls context.paintChild(child,
// offset + childOffset); markNeedsPaint() when only the picture changes. The mark goes up
// to the nearest repaint boundary (the root is always one): a boundary's pixels are
// retained in the frame between frames while nothing under it is marked, and a frame
// repaints only the regions of the boundaries that were marked (retained_frame.h).
//
// Introspection for diagnostics and visibility checks (walk up from a node with parent()):
//   parent->paintsChild(child)                 false: offstage, opacity 0, ...
//   parent->describeApproximatePaintClip(child) the clip the parent applies, parent coordinates
//   node.getTransformTo(nullptr)                 local -> view coordinates
//   node.debugName(), node.debugCreator()        "RenderPadding", "Padding" (the widget type)
//   node.describeSemanticsConfiguration(config)  roles, labels and actions it declares

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/gestures/hit_test.h"
#include "platform/toolkit/ui/rendering/parent_data.h"

namespace korvel::toolkit::ui {

class PipelineOwner;
class PaintingContext;
struct SemanticsConfiguration;

class RenderObject : public HitTestTarget, public std::enable_shared_from_this<RenderObject> {
 public:
  RenderObject();
  ~RenderObject() override;
  RenderObject(const RenderObject&) = delete;
  RenderObject& operator=(const RenderObject&) = delete;

  // ---- tree ----
  RenderObject* parent() const { return _parent; }
  // 0 for a root; a child is deeper than its parent.
  int depth() const { return _depth; }
  ParentData* parentData() const { return _parentData.get(); }
  // The parent data as T, or null when it is of another type (or absent).
  template <class T>
  T* parentDataAs() const {
    return dynamic_cast<T*>(_parentData.get());
  }
  void setParentData(std::unique_ptr<ParentData> data) { _parentData = std::move(data); }
  // Gives `child` the parent data this parent needs; the default a plain ParentData.
  virtual void setupParentData(RenderObject& child);
  // Calls fn for each child in paint order (back to front).
  virtual void visitChildren(const std::function<void(RenderObject& child)>& fn) const;
  // Whether `ancestor` is this object's parent, grandparent, ...
  bool isDescendantOf(const RenderObject& ancestor) const;

  // ---- child model used by the widgets layer ----
  // One child (null removes it).
  virtual void setChildRenderObject(std::shared_ptr<RenderObject> child);
  // A list: insert `child` after `after` (null: first), move, remove.
  virtual void insertChildRenderObject(std::shared_ptr<RenderObject> child, RenderObject* after);
  virtual void moveChildRenderObject(RenderObject& child, RenderObject* after);
  virtual void removeChildRenderObject(RenderObject& child);

  // ---- pipeline owner ----
  PipelineOwner* owner() const { return _owner; }
  bool attached() const { return _owner != nullptr; }
  // Joins the owner's tree with every child; re-registers pending layout. Overrides call
  // the base first.
  virtual void attach(PipelineOwner& owner);
  // Leaves it, with every child. Overrides call the base last.
  virtual void detach();

  // ---- layout ----
  bool needsLayout() const { return _needsLayout; }
  // Layout of this node is out of date: marks up to the nearest relayout boundary and asks
  // the owner for a frame.
  virtual void markNeedsLayout();
  // The node where re-layout starts when this one is marked (this, or an ancestor); null
  // before the first layout.
  RenderObject* relayoutBoundary() const { return _relayoutBoundary; }
  bool isRelayoutBoundary() const { return _relayoutBoundary == this; }
  // A node whose size follows from its constraints alone computes it in performResize().
  virtual bool sizedByParent() const { return false; }
  // True inside this node's performLayout.
  bool debugDoingThisLayout() const { return _doingLayout; }
  // Runs `callback` during this node's layout with the tree open for changes below it
  // (LayoutBuilder builds its child here). Only from performLayout.
  void invokeLayoutCallback(const std::function<void()>& callback);

  // ---- painting ----
  bool needsPaint() const { return _needsPaint; }
  // Marks this node and its ancestors up to the nearest repaint boundary, which the owner
  // repaints next frame.
  void markNeedsPaint();
  // A repaint boundary paints as a layer of its own: its pixels are kept while nothing
  // under it is marked for paint, and a change under it repaints its region alone.
  virtual bool isRepaintBoundary() const { return _isRepaintBoundary; }
  void setIsRepaintBoundary(bool value);
  // For a boundary: the area its layer covered when last painted, view coordinates
  // (unset before its first paint), and how many times its layer has been painted.
  const std::optional<Rect>& layerBounds() const { return _layerBounds; }
  std::uint64_t layerPaintCount() const { return _layerPaintCount; }
  // Paints this node with its top-left at `offset` in the context's canvas.
  virtual void paint(PaintingContext& context, Offset offset);
  // The area this node paints in, local coordinates (may exceed its size for shadows).
  virtual Rect paintBounds() const = 0;
  // Appends the transform from `child`'s coordinates to this node's: transform becomes
  // transform * childToThis. The default reads a BoxParentData offset (none: identity).
  virtual void applyPaintTransform(const RenderObject& child, Transform& transform) const;
  // From this node's coordinates to `ancestor`'s (null: the root's, i.e. view coordinates).
  // An `ancestor` that is not an ancestor counts as the root.
  Transform getTransformTo(const RenderObject* ancestor = nullptr) const;
  // False when this node does not paint `child` at all (offstage, fully transparent);
  // visibility checks walk up with it.
  virtual bool paintsChild(const RenderObject& child) const;
  // The clip this node applies to `child`'s painting, in this node's coordinates; empty
  // when it does not clip.
  virtual std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const;

  // ---- semantics ----
  // What this object says about itself (nothing by default); see semantics_configuration.h.
  virtual void describeSemanticsConfiguration(SemanticsConfiguration& config) const { (void)config; }
  // The children that take part in semantics (all of them by default; none while offstage).
  virtual void visitChildrenForSemantics(const std::function<void(RenderObject& child)>& fn) const {
    visitChildren(fn);
  }

  // ---- hit testing (boxes implement it; see box_hit_test.h) ----
  void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override;

  // ---- diagnostics ----
  // The class name: "RenderPadding".
  std::string debugName() const;
  // What made the node (the widgets layer sets the widget's type name: "Padding").
  const std::string& debugCreator() const { return _debugCreator; }
  void setDebugCreator(std::string creator) { _debugCreator = std::move(creator); }
  // One line: name, creator and the subclass's properties (debugDescribeProperties).
  std::string debugDescribe() const;
  // This node and its descendants, one line each, indented by depth.
  std::string toStringDeep() const;

 protected:
  // Makes `child` this node's child: parent data, parent pointer, depth, owner.
  void adoptChild(RenderObject& child);
  // Throws std::logic_error when `child` already has a parent (call before keeping it).
  void checkCanAdopt(const RenderObject& child) const;
  // Undoes adoptChild.
  void dropChild(RenderObject& child);
  void redepthChild(RenderObject& child);

  // Lays out the children and fixes this node's geometry from the stored constraints.
  virtual void performLayout() = 0;
  // For sizedByParent nodes: the size from the constraints alone.
  virtual void performResize() {}
  // Properties for debugDescribe ("padding: 8,8,8,8").
  virtual std::string debugDescribeProperties() const { return {}; }

  // The protocol's layout entry (RenderBox::layout) calls this once it has stored its new
  // constraints: decides the relayout boundary, skips a layout that changes nothing, and
  // runs performResize/performLayout.
  void runLayout(bool constraintsChanged, bool parentUsesSize, bool constraintsAreTight);
  // Marks this node dirty and passes the mark to the parent (a node that is not its own
  // relayout boundary).
  void markParentNeedsLayout();
  // A root registers its first layout with its owner (it has no parent to do it).
  void scheduleInitialLayout();

 private:
  friend class PipelineOwner;
  friend class PaintingContext;
  // paint() through the context, clearing the paint mark.
  void paintNow(PaintingContext& context, Offset offset);
  // Layout again with the stored constraints, from the owner's dirty list (relayout
  // boundaries only).
  void layoutWithoutResize();
  void redepthChildren();
  void cleanRelayoutBoundary();
  void describeDeep(std::string& out, int indent) const;

  RenderObject* _parent = nullptr;
  int _depth = 0;
  std::unique_ptr<ParentData> _parentData;
  PipelineOwner* _owner = nullptr;
  RenderObject* _relayoutBoundary = nullptr;
  bool _needsLayout = true;
  bool _needsPaint = true;
  bool _isRepaintBoundary = false;
  bool _doingLayout = false;
  std::optional<Rect> _layerBounds;
  // The boundary's own paint bounds in view coordinates when its layer was painted: a
  // boundary found elsewhere now (moved, resized, transformed) is painted again.
  Rect _layerPlacement;
  std::uint64_t _layerPaintCount = 0;
  std::string _debugCreator;
};

using RenderObjectPtr = std::shared_ptr<RenderObject>;

}  // namespace korvel::toolkit::ui
