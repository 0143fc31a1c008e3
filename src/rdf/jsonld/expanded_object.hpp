#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rdf/jsonld/heap.hpp"
#include "rdf/jsonld/json_value.hpp"

namespace rdf::jsonld {

// The entries of the objects being expanded, innermost last: an object adds its entries while
// the objects it holds are expanded and gone, so one stack serves them all.
struct ExpandedEntry {
  std::string_view property;
  Value item;
  bool reverse = false;  // an entry of the object's reverse map
  bool no_item = false;  // the property is there without a value (yet)
};
using ExpandedEntries = std::vector<ExpandedEntry>;

// One object of the expanded form while it is built: its keyword entries, and its properties
// and reverse properties with the values they gather. Made into a Value once complete.
class ExpandedObject {
 public:
  explicit ExpandedObject(ExpandedEntries& entries) : entries_(entries), start_(entries.size()) {}
  ExpandedObject(const ExpandedObject&) = delete;
  ExpandedObject& operator=(const ExpandedObject&) = delete;

  // Whether the object has the keyword entry; any keyword may be asked for.
  bool contains(std::string_view keyword) const;
  // Any keyword an expanded object holds but "@type", "@included" and "@reverse", which gather
  // their values.
  void set(std::string_view keyword, Value value);

  // Appends types: a lone string stays a string unless more types come or types_as_array() is
  // called; an array, even an empty one, makes "@type" an array.
  void add_types(const Value& types);
  void types_as_array() { lone_type_ = false; }
  bool has_lone_type() const { return lone_type_; }
  // Appends the items of an array to "@included".
  void add_included(const Value& items);

  // Appends the value, or each member of an array, to the values of the property, which is there
  // from now on even when the array is empty.
  void add_property(std::string_view property, const Value& value);
  // The reverse map is there from now on, possibly empty.
  void open_reverse_map() { has_reverse_ = true; }
  void add_reverse(std::string_view property, const Value& item);

  // The complete object, its containers placed in the heap; the object gives up its entries.
  Value finish(Heap& heap, std::vector<Member>& scratch);

 private:
  static constexpr std::size_t kSlots = 8;
  static int slot_of(std::string_view keyword);

  ExpandedEntries& entries_;
  std::size_t start_;
  std::array<std::optional<Value>, kSlots> keywords_;
  bool has_reverse_ = false;
  bool has_types_ = false;
  bool lone_type_ = false;
  bool has_included_ = false;
};

}  // namespace rdf::jsonld
