#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "rdf/jsonld/heap.hpp"

namespace rdf::jsonld {

struct Member;

// A JSON value as the JSON-LD algorithms read and build it: sixteen bytes that view their text
// and their members where they were placed (the document, a Heap, static storage), so copying
// one copies no text and destroying one frees nothing. A value is never changed once made; the
// algorithms build new ones. Objects hold their members sorted by name, each name once.
class Value {
 public:
  enum class Kind : std::uint8_t {
    Null,
    Boolean,
    Integer,
    Unsigned,
    Double,
    String,
    Array,
    Object
  };

  constexpr Value() = default;
  constexpr Value(std::nullptr_t) {}  // NOLINT: JSON values convert implicitly
  constexpr Value(bool boolean) : head_(head(Kind::Boolean, 0)), boolean_(boolean) {}  // NOLINT
  template <std::signed_integral Number>
  constexpr Value(Number number)  // NOLINT
      : head_(head(Kind::Integer, 0)), integer_(static_cast<std::int64_t>(number)) {}
  template <std::unsigned_integral Number>
  requires(!std::same_as<Number, bool>) constexpr Value(Number number)  // NOLINT
      : head_(head(Kind::Unsigned, 0)), unsigned_(static_cast<std::uint64_t>(number)) {}
  constexpr Value(double number) : head_(head(Kind::Double, 0)), double_(number) {}  // NOLINT

  // A string viewing `text`, which must outlive the value.
  static constexpr Value text(std::string_view text) {
    Value value;
    value.head_ = head(Kind::String, text.size());
    value.text_ = text.data();
    return value;
  }
  // An array or object viewing members placed elsewhere; object members must be sorted by
  // name, each name once.
  static Value array(std::span<const Value> items);
  static Value object(std::span<const Member> members);

  Kind kind() const { return static_cast<Kind>(head_ & 0xFF); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_boolean() const { return kind() == Kind::Boolean; }
  bool is_number() const {
    return kind() == Kind::Integer || kind() == Kind::Unsigned || kind() == Kind::Double;
  }
  bool is_number_integer() const { return kind() == Kind::Integer || kind() == Kind::Unsigned; }
  bool is_number_float() const { return kind() == Kind::Double; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_structured() const { return is_array() || is_object(); }

  // Each accessor expects the value to be of its kind.
  bool as_bool() const { return boolean_; }
  double as_double() const;
  std::int64_t as_int64() const { return integer_; }
  std::uint64_t as_uint64() const { return unsigned_; }
  std::string_view as_string() const { return {text_, count()}; }
  std::span<const Value> array() const { return {items_, count()}; }
  std::span<const Member> object() const;

  // Objects: whether a member is there; false for any other kind.
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  const Value* find(std::string_view key) const;
  // The member under `key`, or null when there is none (or this is no object).
  const Value& operator[](std::string_view key) const;
  // Array members; the index must be in range.
  const Value& operator[](std::size_t index) const { return items_[index]; }

  // Members of an array or object; zero for null, one for any other value.
  std::size_t size() const;
  bool empty() const { return size() == 0; }

  // Where an array or object keeps its members: the same for every copy of the value.
  const void* identity() const { return items_; }

  // Compact JSON text, for messages.
  std::string dump() const;

  // Numbers compare by value whatever their kind, as JSON does.
  friend bool operator==(const Value& a, const Value& b);
  template <typename Text>
  requires std::convertible_to<const Text&, std::string_view>
  friend bool operator==(const Value& value, const Text& text) {
    return value.is_string() && value.as_string() == std::string_view(text);
  }

 private:
  static constexpr std::uint64_t head(Kind kind, std::size_t count) {
    return static_cast<std::uint64_t>(kind) | (static_cast<std::uint64_t>(count) << 8);
  }
  std::size_t count() const { return static_cast<std::size_t>(head_ >> 8); }

  std::uint64_t head_ = 0;  // the kind in the low byte, the text or member count above it
  union {
    bool boolean_;
    std::int64_t integer_;
    std::uint64_t unsigned_;
    double double_;
    const char* text_ = nullptr;
    const Value* items_;
    const Member* members_;
  };
};

struct Member {
  std::string_view key;
  Value value;
};

// The members of an array, or a value that is not one as its only member.
std::span<const Value> as_items(const Value& value);

// An array of copies of the items, placed in the heap.
Value make_array(Heap& heap, std::span<const Value> items);

// An object of the members, placed in the heap and sorted by name; of members with the same
// name the last counts. The members themselves are reordered.
Value make_object(Heap& heap, std::span<Member> members);
Value make_object(Heap& heap, std::initializer_list<Member> members);

// The object with the member `key` added, or replaced when it is there.
Value with_member(Heap& heap, const Value& object, std::string_view key, Value value);

// Sorts stably by a text key; the few members most objects have are sorted without allocating.
template <typename T, typename Key>
void stable_sort_by(std::span<T> items, Key key) {
  if (items.size() > 32) {
    std::ranges::stable_sort(items, {}, key);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    T moving = items[i];
    std::size_t j = i;
    for (; j > 0 && std::invoke(key, moving) < std::invoke(key, items[j - 1]); --j) {
      items[j] = items[j - 1];
    }
    items[j] = moving;
  }
}

// Calls `visit` with each member of an array, or with a value that is not one.
template <typename Visit>
auto for_each_item(const Value& value, Visit&& visit) {
  if (!value.is_array()) return visit(value);
  for (const Value& item : value.array()) {
    if constexpr (!std::is_void_v<decltype(visit(item))>) {
      if (auto status = visit(item); !status) return status;
    } else {
      visit(item);
    }
  }
  return decltype(visit(value))();
}

}  // namespace rdf::jsonld
