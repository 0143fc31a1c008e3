/*
 * Builds one object of the expanded form in two parts: single-valued keywords kept in fixed slots,
 * and property, type, included and reverse values pushed as entries onto a stack that every object
 * under construction shares. An object owns the entries from the stack height it saw when made up
 * to the top, so an inner object must finish, popping its entries, before the outer one adds more.
 * finish() gathers those entries per property, sorting them stably when needed, puts reverse
 * properties under one "@reverse" map, and unwinds the stack.
 */
#include "rdf/jsonld/expanded_object.hpp"

#include <algorithm>

namespace rdf::jsonld {

namespace {

// The keywords an expanded object holds a single value of, by slot. "@type", "@included" and
// "@reverse" gather values from several entries, as properties do.
constexpr std::array<std::string_view, 8> kSlotKeywords = {
    "@id", "@graph", "@value", "@index", "@list", "@set", "@language", "@direction"};

// Gathers the values of one property, in the order they came, as an array in the heap.
Value gathered(Heap& heap, std::span<const ExpandedEntry> run) {
  // Entries marked no_item only record that the property is there; a property whose entries are
  // all such becomes an empty array.
  std::size_t count = 0;
  for (const ExpandedEntry& entry : run) count += entry.no_item ? 0 : 1;
  if (count == 0) return Value::array({});
  Value* items = heap.allocate<Value>(count);
  std::size_t n = 0;
  for (const ExpandedEntry& entry : run) {
    if (!entry.no_item) items[n++] = entry.item;
  }
  return Value::array({items, count});
}

// Appends one member per property of the entries, each with its values.
void gather(Heap& heap, std::span<ExpandedEntry> entries, std::vector<Member>& members) {
  // The entries mostly come sorted, those of one property viewing one text.
  const auto in_order = [](const ExpandedEntry& a, const ExpandedEntry& b) {
    // Two entries viewing the very same text count as in order without comparing characters, which
    // keeps the common already-sorted case cheap; the stable sort keeps each property's values in
    // arrival order.
    const bool same_view =
        a.property.data() == b.property.data() && a.property.size() == b.property.size();
    return !same_view && a.property < b.property;
  };
  if (!std::ranges::is_sorted(entries, in_order)) stable_sort_by(entries, &ExpandedEntry::property);
  for (std::size_t begin = 0; begin < entries.size();) {
    std::size_t end = begin + 1;
    while (end < entries.size() && entries[end].property == entries[begin].property) ++end;
    members.push_back(
        {entries[begin].property, gathered(heap, entries.subspan(begin, end - begin))});
    begin = end;
  }
}

}  // namespace

int ExpandedObject::slot_of(std::string_view keyword) {
  const auto it = std::ranges::find(kSlotKeywords, keyword);
  return it == kSlotKeywords.end() ? -1 : static_cast<int>(it - kSlotKeywords.begin());
}

bool ExpandedObject::contains(std::string_view keyword) const {
  if (keyword == "@reverse") return has_reverse_;
  if (keyword == "@type") return has_types_;
  if (keyword == "@included") return has_included_;
  const int slot = slot_of(keyword);
  return slot >= 0 && keywords_[slot].has_value();
}

void ExpandedObject::set(std::string_view keyword, Value value) {
  const int slot = slot_of(keyword);
  if (slot >= 0) keywords_[slot] = value;
}

void ExpandedObject::add_types(const Value& types) {
  // Only a first call with a string leaves the type lone; any later call, or an array, clears it,
  // so two string entries yield a two-member array.
  lone_type_ = !has_types_ && !types.is_array();
  has_types_ = true;
  add_property("@type", types);
}

void ExpandedObject::add_included(const Value& items) {
  has_included_ = true;
  add_property("@included", items);
}

void ExpandedObject::add_property(std::string_view property, const Value& value) {
  if (!value.is_array()) {
    entries_.push_back({property, value});
  } else if (value.empty()) {
    // An empty array leaves a valueless entry so that the property still appears, as an empty
    // array.
    entries_.push_back({property, {}, false, true});
  } else {
    for (const Value& item : value.array()) entries_.push_back({property, item});
  }
}

void ExpandedObject::add_reverse(std::string_view property, const Value& item) {
  has_reverse_ = true;
  entries_.push_back({property, item, true});
}

Value ExpandedObject::finish(Heap& heap, std::vector<Member>& scratch) {
  scratch.clear();
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    // Keyword slots come first, in the order of kSlotKeywords, before the gathered properties.
    if (keywords_[slot]) scratch.push_back({kSlotKeywords[slot], *keywords_[slot]});
  }
  std::span<ExpandedEntry> entries(entries_.data() + start_, entries_.size() - start_);
  if (!has_reverse_) {
    gather(heap, entries, scratch);
  } else {
    // Reverse entries after the others, each side keeping its order.
    const auto reverse = std::ranges::stable_partition(entries, [](const ExpandedEntry& entry) {
                           return !entry.reverse;
                         }).begin();
    const auto forward_count = static_cast<std::size_t>(reverse - entries.begin());
    gather(heap, entries.first(forward_count), scratch);
    const std::size_t first = scratch.size();
    gather(heap, entries.subspan(forward_count), scratch);
    std::span<Member> reverse_members(scratch.data() + first, scratch.size() - first);
    const Value reverse_map = make_object(heap, reverse_members);
    scratch.resize(first);
    scratch.push_back({"@reverse", reverse_map});
  }
  if (lone_type_) {
    for (Member& member : scratch) {
      // A lone type was gathered as a one-member array; it is unwrapped to its string.
      if (member.key == "@type") member.value = member.value[0];
    }
  }
  // Pops this object's entries so the enclosing object's own entries are on top again.
  entries_.resize(start_);
  return make_object(heap, scratch);
}

}  // namespace rdf::jsonld
