#include "platform/toolkit/ui/painting/text/text_layout_cache.h"

#include <functional>

namespace korvel::toolkit::ui {
namespace {

void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }

// The texts and sizes of the tree: what tells layouts apart in practice (equality of the
// whole key decides).
void mixSpan(std::size_t& seed, const TextSpan& span) {
  mix(seed, std::hash<std::string>{}(span.text));
  if (span.style && span.style->fontSize) mix(seed, std::hash<double>{}(*span.style->fontSize));
  mix(seed, span.children.size());
  for (const TextSpan& child : span.children) mixSpan(seed, child);
}

}  // namespace

std::size_t TextLayoutKey::hash() const {
  std::size_t seed = 0;
  if (text) mixSpan(seed, *text);
  mix(seed, std::hash<double>{}(minWidth));
  mix(seed, std::hash<double>{}(maxWidth));
  mix(seed, std::hash<double>{}(scale));
  mix(seed, std::size_t(align) * 31 + std::size_t(direction) * 7 + std::size_t(widthBasis));
  mix(seed, std::size_t(maxLines.value_or(-1)));
  mix(seed, std::hash<const void*>{}(registry.get()));
  mix(seed, placeholders.size());
  return seed;
}

TextLayoutCache& TextLayoutCache::forThisThread() {
  thread_local TextLayoutCache cache;
  return cache;
}

void TextLayoutCache::fontsChanged() { FontRegistry::noteFontsChanged(); }

void TextLayoutCache::checkFonts() {
  const std::uint64_t now = FontRegistry::fontsGeneration();
  if (now == _fontGeneration) return;
  clear();
  _fontGeneration = now;
}

std::shared_ptr<const LaidOutText> TextLayoutCache::find(const TextLayoutKey& key) {
  checkFonts();
  const std::size_t hash = key.hash();
  const auto [from, to] = _byHash.equal_range(hash);
  for (auto it = from; it != to; ++it) {
    if (!(it->second->key == key)) continue;
    _entries.splice(_entries.begin(), _entries, it->second);
    ++_hits;
    return _entries.front().layout;
  }
  ++_misses;
  return nullptr;
}

void TextLayoutCache::insert(TextLayoutKey key, std::shared_ptr<const LaidOutText> layout) {
  checkFonts();
  if (_maxEntries == 0 || !layout) return;
  const std::size_t hash = key.hash();
  const auto [from, to] = _byHash.equal_range(hash);
  for (auto it = from; it != to; ++it) {
    if (!(it->second->key == key)) continue;
    it->second->layout = std::move(layout);
    _entries.splice(_entries.begin(), _entries, it->second);
    return;
  }
  _entries.push_front(Entry{std::move(key), hash, std::move(layout)});
  _byHash.emplace(hash, _entries.begin());
  trim();
}

void TextLayoutCache::trim() {
  while (_entries.size() > _maxEntries) {
    const auto last = std::prev(_entries.end());
    const auto [from, to] = _byHash.equal_range(last->hash);
    for (auto it = from; it != to; ++it) {
      if (it->second == last) {
        _byHash.erase(it);
        break;
      }
    }
    _entries.pop_back();
  }
}

void TextLayoutCache::setMaxEntries(std::size_t maxEntries) {
  _maxEntries = maxEntries;
  trim();
}

void TextLayoutCache::clear() {
  _entries.clear();
  _byHash.clear();
}

}  // namespace korvel::toolkit::ui
