#pragma once

// PipelineOwner: the render tree's manager. Render objects attached to it report layout
// that went out of date; the binding's frame runs flushLayout(), which lays out every dirty
// relayout boundary, shallowest first, until none is left (a layout callback may dirty
// more). Paint marks collect at repaint boundaries: the frame's painter
// (RetainedFrame) takes them with takeNodesNeedingPaint() and repaints their regions.
//
//   PipelineOwner pipeline([&] { scheduler.scheduleFrame(); });   // asked when anything changes
//   pipeline.setRootNode(renderView);                              // attaches the tree
//   pipeline.flushLayout();                                        // in the frame
//
// An exception escaping a node's layout goes to the unhandled-error handler and the flush
// goes on with the other nodes (the node stays dirty and is tried again next frame).

#include <functional>
#include <memory>
#include <vector>

#include "platform/toolkit/ui/rendering/render_object.h"

namespace korvel::toolkit::ui {

class PipelineOwner {
 public:
  explicit PipelineOwner(std::function<void()> onNeedVisualUpdate = {});
  ~PipelineOwner();
  PipelineOwner(const PipelineOwner&) = delete;
  PipelineOwner& operator=(const PipelineOwner&) = delete;

  void setOnNeedVisualUpdate(std::function<void()> fn) { _onNeedVisualUpdate = std::move(fn); }
  // Something changed that needs a frame (layout or paint).
  void requestVisualUpdate();

  // The root of the attached tree (RenderView); setting one detaches the previous.
  const std::shared_ptr<RenderObject>& rootNode() const { return _root; }
  void setRootNode(std::shared_ptr<RenderObject> root);

  void flushLayout();
  bool debugDoingLayout() const { return _doingLayout; }
  // Relayout boundaries waiting for flushLayout.
  std::size_t nodesNeedingLayoutCount() const { return _nodesNeedingLayout.size(); }
  // The repaint boundaries marked since the last call (still attached here, marked, and
  // boundaries), shallowest first.
  std::vector<std::shared_ptr<RenderObject>> takeNodesNeedingPaint();
  // Marks waiting for the next frame (a boundary may be counted more than once).
  std::size_t nodesNeedingPaintCount() const { return _nodesNeedingPaint.size(); }

 private:
  friend class RenderObject;
  void addNodeNeedingLayout(RenderObject& node);
  void addNodeNeedingPaint(RenderObject& node);

  std::function<void()> _onNeedVisualUpdate;
  std::shared_ptr<RenderObject> _root;
  std::vector<std::weak_ptr<RenderObject>> _nodesNeedingLayout;
  std::vector<std::weak_ptr<RenderObject>> _nodesNeedingPaint;
  bool _doingLayout = false;
};

}  // namespace korvel::toolkit::ui
