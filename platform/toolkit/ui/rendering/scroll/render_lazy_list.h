#pragma once

// RenderLazyList: a list of itemCount rows along an axis, of which only the rows in and
// near the window its viewport shows exist as render objects. Its size along the axis is
// the whole list's (exact with a fixed itemExtent; otherwise the measured rows plus an
// estimate, their mean, for the rest), so a RenderSingleChildViewport around it scrolls and
// reports extents as for a full list, while layout and paint only cost the shown rows.
//
//   RenderSingleChildViewport(down, position) -> RenderLazyList(vertical, 10'000, 48.0)
//
// The viewport tells the list its window (setWindow: scroll pixels and viewport extent)
// before each layout. At layout the list asks its LazyListChildManager (the element) to
// build the rows that reach into the window widened by cacheExtent on both sides and to
// drop the others, then stacks the built rows, each stretched across the axis.

#include <map>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/rendering/box/render_box_container.h"

namespace korvel::toolkit::ui {

class LazyListChildManager {
 public:
  virtual ~LazyListChildManager() = default;
  // Builds (or keeps) row `index`; its render object arrives through insertRow.
  virtual void buildRow(int index) = 0;
  // Drops row `index`; its render object leaves through removeRow.
  virtual void dropRow(int index) = 0;
};

class RenderLazyList final : public RenderBoxContainer {
 public:
  static constexpr double kDefaultCacheExtent = 250;
  static constexpr double kDefaultEstimate = 48;

  RenderLazyList(Axis axis, int itemCount, std::optional<double> itemExtent, double cacheExtent = kDefaultCacheExtent);

  void setManager(LazyListChildManager* manager) { _manager = manager; }
  void setAxis(Axis axis);
  void setItemCount(int count);
  void setItemExtent(std::optional<double> extent);
  void setCacheExtent(double extent);
  // What the viewport shows: from `pixels` along the axis, `extent` long.
  void setWindow(double pixels, double extent);
  // Every row's content may have changed (new builder): measurements start over.
  void markRowsChanged();

  int itemCount() const { return _itemCount; }
  // The indices of the rows that exist, in order.
  std::vector<int> builtRows() const;
  // Where row `index` starts along the axis (estimated while it was never built).
  double rowOffset(int index) const;

  // Called by the manager.
  void insertRow(int index, std::shared_ptr<RenderObject> child);
  void moveRow(RenderObject& child, int newIndex);
  void removeRow(RenderObject& child);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  std::string debugDescribeProperties() const override;

 private:
  double extentOf(int index) const;
  double estimate() const;
  double totalExtent() const;
  // The first row that ends after `position`.
  int rowAt(double position) const;
  void removeRowAt(int index);

  Axis _axis;
  int _itemCount;
  std::optional<double> _itemExtent;
  double _cacheExtent;
  double _pixels = 0;
  double _windowExtent = BoxConstraints::kInfinity;  // no viewport: every row
  LazyListChildManager* _manager = nullptr;
  std::map<int, RenderBox*> _rows;
  // Measured extents by index (negative: never built), without a fixed itemExtent.
  std::vector<double> _measured;
  double _measuredSum = 0;
  int _measuredCount = 0;
};

}  // namespace korvel::toolkit::ui
