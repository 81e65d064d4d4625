#include "platform/toolkit/ui/rendering/scroll/render_lazy_list.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace korvel::toolkit::ui {

RenderLazyList::RenderLazyList(Axis axis, int itemCount, std::optional<double> itemExtent, double cacheExtent)
    : _axis(axis), _itemCount(std::max(0, itemCount)), _itemExtent(itemExtent), _cacheExtent(std::max(0.0, cacheExtent)) {
  markRowsChanged();
}

void RenderLazyList::setAxis(Axis axis) {
  if (axis == _axis) return;
  _axis = axis;
  markRowsChanged();
}

void RenderLazyList::setItemCount(int count) {
  count = std::max(0, count);
  if (count == _itemCount) return;
  _itemCount = count;
  markRowsChanged();
}

void RenderLazyList::setItemExtent(std::optional<double> extent) {
  if (extent == _itemExtent) return;
  _itemExtent = extent;
  markRowsChanged();
}

void RenderLazyList::setCacheExtent(double extent) {
  extent = std::max(0.0, extent);
  if (extent == _cacheExtent) return;
  _cacheExtent = extent;
  markNeedsLayout();
}

void RenderLazyList::setWindow(double pixels, double extent) {
  if (pixels == _pixels && extent == _windowExtent) return;
  _pixels = pixels;
  _windowExtent = extent;
  markNeedsLayout();
}

void RenderLazyList::markRowsChanged() {
  _measured.assign(_itemExtent ? 0 : std::size_t(_itemCount), -1.0);
  _measuredSum = 0;
  _measuredCount = 0;
  markNeedsLayout();
}

std::vector<int> RenderLazyList::builtRows() const {
  std::vector<int> rows;
  rows.reserve(_rows.size());
  for (const auto& [index, box] : _rows) rows.push_back(index);
  return rows;
}

void RenderLazyList::insertRow(int index, std::shared_ptr<RenderObject> child) {
  auto box = std::dynamic_pointer_cast<RenderBox>(child);
  if (!box) throw std::logic_error(debugName() + " takes box rows, not " + child->debugName());
  // Children are kept in index order: after the nearest built row before this one.
  auto next = _rows.lower_bound(index);
  RenderBox* after = next == _rows.begin() ? nullptr : std::prev(next)->second;
  RenderBox* raw = box.get();
  insert(std::move(box), after);
  _rows[index] = raw;
}

void RenderLazyList::moveRow(RenderObject& child, int newIndex) {
  auto it = std::find_if(_rows.begin(), _rows.end(), [&](const auto& row) { return row.second == &child; });
  if (it == _rows.end() || it->first == newIndex) return;
  const int oldIndex = it->first;
  RenderBox* box = it->second;
  _rows.erase(it);
  // A row already at the new index trades places (two items that swapped).
  RenderBox* occupant = nullptr;
  if (auto o = _rows.find(newIndex); o != _rows.end()) {
    occupant = o->second;
    _rows.erase(o);
  }
  auto place = [this](RenderBox& row, int index) {
    auto next = _rows.lower_bound(index);
    move(row, next == _rows.begin() ? nullptr : std::prev(next)->second);
    _rows[index] = &row;
  };
  place(*box, newIndex);
  if (occupant != nullptr) place(*occupant, oldIndex);
  markNeedsLayout();
}

void RenderLazyList::removeRow(RenderObject& child) {
  auto it = std::find_if(_rows.begin(), _rows.end(), [&](const auto& row) { return row.second == &child; });
  if (it != _rows.end()) removeRowAt(it->first);
}

void RenderLazyList::removeRowAt(int index) {
  auto it = _rows.find(index);
  if (it == _rows.end()) return;
  RenderBox* box = it->second;
  _rows.erase(it);
  remove(*box);
}

double RenderLazyList::estimate() const {
  return _measuredCount > 0 ? _measuredSum / _measuredCount : kDefaultEstimate;
}

double RenderLazyList::extentOf(int index) const {
  if (_itemExtent) return *_itemExtent;
  const double m = _measured[std::size_t(index)];
  return m >= 0 ? m : estimate();
}

double RenderLazyList::rowOffset(int index) const {
  index = std::clamp(index, 0, _itemCount);
  if (_itemExtent) return index * *_itemExtent;
  double offset = 0;
  for (int i = 0; i < index; ++i) offset += extentOf(i);
  return offset;
}

double RenderLazyList::totalExtent() const { return rowOffset(_itemCount); }

int RenderLazyList::rowAt(double position) const {
  if (position <= 0 || _itemCount == 0) return 0;
  if (_itemExtent) {
    if (*_itemExtent <= 0) return 0;
    return std::min(_itemCount - 1, int(std::floor(position / *_itemExtent)));
  }
  double offset = 0;
  for (int i = 0; i < _itemCount; ++i) {
    offset += extentOf(i);
    if (offset > position) return i;
  }
  return _itemCount - 1;
}

Size RenderLazyList::computeDryLayout(const BoxConstraints& constraints) const {
  const double main = totalExtent();
  return _axis == Axis::vertical ? constraints.constrain({constraints.maxWidth, main})
                                 : constraints.constrain({main, constraints.maxHeight});
}

void RenderLazyList::performLayout() {
  const BoxConstraints& c = constraints();
  const bool vertical = _axis == Axis::vertical;
  const double cross = vertical ? c.maxWidth : c.maxHeight;
  BoxConstraints rowConstraints = vertical ? BoxConstraints::tightFor({.width = cross}) : BoxConstraints::tightFor({.height = cross});
  if (_itemExtent) {
    rowConstraints = vertical ? BoxConstraints::tightFor({.width = cross, .height = *_itemExtent})
                              : BoxConstraints::tightFor({.width = *_itemExtent, .height = cross});
  }
  // Rows that reach into [start, end) are built; an unbounded window (no viewport around
  // the list) shows everything.
  const double start = _pixels - _cacheExtent;
  const double end = std::isfinite(_windowExtent) ? _pixels + _windowExtent + _cacheExtent : BoxConstraints::kInfinity;
  std::vector<int> keep;
  invokeLayoutCallback([&] {
    int index = rowAt(std::max(0.0, start));
    double offset = rowOffset(index);
    for (; index < _itemCount && offset < end; ++index) {
      if (_manager != nullptr) _manager->buildRow(index);
      auto it = _rows.find(index);
      double extent = extentOf(index);
      if (it != _rows.end()) {
        RenderBox& row = *it->second;
        row.layout(rowConstraints, true);
        if (!_itemExtent) {
          extent = vertical ? row.size().height : row.size().width;
          double& m = _measured[std::size_t(index)];
          if (m >= 0) _measuredSum -= m;
          else ++_measuredCount;
          m = extent;
          _measuredSum += extent;
        }
        setOffsetOf(row, vertical ? Offset{0, offset} : Offset{offset, 0});
        keep.push_back(index);
      }
      offset += extent;
    }
    std::vector<int> drop;
    for (const auto& [i, box] : _rows) {
      if (!std::binary_search(keep.begin(), keep.end(), i)) drop.push_back(i);
    }
    for (int i : drop) {
      if (_manager != nullptr) _manager->dropRow(i);
      removeRowAt(i);  // in case the manager kept it
    }
  });
  const double main = totalExtent();
  setSize(vertical ? c.constrain({cross, main}) : c.constrain({main, cross}));
}

std::string RenderLazyList::debugDescribeProperties() const {
  std::ostringstream out;
  out << "rows: " << _itemCount << ", built: " << _rows.size();
  return out.str();
}

}  // namespace korvel::toolkit::ui
