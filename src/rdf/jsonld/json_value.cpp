/*
 * Implements Value's out-of-line members and the builders that place arrays and objects in a Heap.
 * make_object and with_member return objects sorted by name with each name once, and find's binary
 * search and operator=='s member-by-member walk depend on that. dump and operator== walk nested
 * values with their own vector stacks, so deep values cost heap memory and not native stack.
 */
#include "rdf/jsonld/json_value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "rdf/json_string.hpp"

namespace rdf::jsonld {

namespace {

// What operator[] returns for a missing member: a default Value has a zero head, which is kind
// Null.
constexpr Value kNull;

template <typename Number>
void append_number(std::string& out, Number number) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  out.append(buffer, end);
}

void append_scalar(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Boolean:
      out += value.as_bool() ? "true" : "false";
      return;
    case Value::Kind::Integer:
      return append_number(out, value.as_int64());
    case Value::Kind::Unsigned:
      return append_number(out, value.as_uint64());
    case Value::Kind::Double: {
      // Remembered so the search for '.' or 'e' looks only at this number and not at earlier
      // output.
      const std::size_t start = out.size();
      append_number(out, value.as_double());
      // A double keeps a mark of being one, as JSON writers show "1.0".
      if (std::isfinite(value.as_double()) && out.find_first_of(".e", start) == std::string::npos) {
        // E.g. 3.0 prints as "3" and becomes "3.0"; 1e21 prints as "1e+21" and is left alone; inf
        // and nan get nothing.
        out += ".0";
      }
      return;
    }
    case Value::Kind::String:
      return append_json_string(out, value.as_string());
    // Null lands here; arrays and objects never do, because dump opens them itself.
    default:
      out += "null";
  }
}

}  // namespace

Value Value::array(std::span<const Value> items) {
  Value value;
  value.head_ = head(Kind::Array, items.size());
  value.items_ = items.data();
  return value;
}

Value Value::object(std::span<const Member> members) {
  Value value;
  value.head_ = head(Kind::Object, members.size());
  value.members_ = members.data();
  return value;
}

std::span<const Member> Value::object() const {
  return {members_, count()};
}

double Value::as_double() const {
  switch (kind()) {
    case Kind::Integer:
      return static_cast<double>(integer_);
    case Kind::Unsigned:
      return static_cast<double>(unsigned_);
    default:
      return double_;
  }
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto members = object();
  // Most objects have a handful of members; a scan beats a search there.
  if (members.size() <= 8) {
    for (const Member& member : members) {
      if (member.key == key) return &member.value;
    }
    return nullptr;
  }
  // Relies on the members being sorted by name: lower_bound finds the first key not below `key`,
  // and only equality there is a match.
  auto it = std::ranges::lower_bound(members, key, {}, &Member::key);
  return it != members.end() && it->key == key ? &it->value : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* member = find(key);
  return member ? *member : kNull;
}

std::size_t Value::size() const {
  switch (kind()) {
    case Kind::Null:
      return 0;
    case Kind::Array:
    case Kind::Object:
      return count();
    default:
      return 1;
  }
}

std::string Value::dump() const {
  // Each open container with the position of its next member.
  struct Open {
    const Value* container;
    std::size_t index = 0;
  };
  std::string out;
  std::vector<Open> open;
  const Value* next = this;
  while (true) {
    if (next != nullptr) {
      if (!next->is_structured()) {
        append_scalar(out, *next);
      } else {
        out += next->is_array() ? '[' : '{';
        open.push_back({next, 0});
      }
      next = nullptr;
    }
    if (open.empty()) return out;
    // Taken after any push in this pass, so growing the vector cannot leave the reference
    // dangling.
    Open& top = open.back();
    const bool array = top.container->is_array();
    // Trace of [1,{"a":2}]: "[" then "1", then "," and "{", then "\"a\":" and "2", then "}" at
    // index 1 of 1 and "]" at index 2 of 2.
    if (top.index == top.container->size()) {
      out += array ? ']' : '}';
      open.pop_back();
      continue;
    }
    // The index is advanced before the member is read, so the member sits at index - 1.
    if (top.index++ > 0) out += ',';
    if (array) {
      next = &top.container->array()[top.index - 1];
    } else {
      const Member& member = top.container->object()[top.index - 1];
      append_json_string(out, member.key);
      out += ':';
      next = &member.value;
    }
  }
}

static bool same_number(const Value& x, const Value& y) {
  // Numbers of different kinds compare as doubles, so Integer 1 equals Double 1.0. Numbers of the
  // same kind compare exactly, so two int64 values that round to one double still differ.
  if (x.kind() != y.kind()) return x.as_double() == y.as_double();
  switch (x.kind()) {
    case Value::Kind::Integer:
      return x.as_int64() == y.as_int64();
    case Value::Kind::Unsigned:
      return x.as_uint64() == y.as_uint64();
    default:
      return x.as_double() == y.as_double();
  }
}

bool operator==(const Value& a, const Value& b) {
  std::vector<std::pair<const Value*, const Value*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->is_number() && y->is_number()) {
      if (!same_number(*x, *y)) return false;
    } else if (x->kind() != y->kind() || x->size() != y->size()) {
      return false;
    } else if (x->is_array()) {
      for (std::size_t i = 0; i < x->size(); ++i) pending.emplace_back(&(*x)[i], &(*y)[i]);
    } else if (x->is_object()) {
      // Both objects are sorted, have each name once and are the same size, so their members line
      // up by position.
      const auto xs = x->object();
      const auto ys = y->object();
      for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i].key != ys[i].key) return false;
        pending.emplace_back(&xs[i].value, &ys[i].value);
      }
    } else if (x->is_string()) {
      if (x->as_string() != y->as_string()) return false;
    } else if (x->is_boolean() && x->as_bool() != y->as_bool()) {
      return false;
    }
  }
  return true;
}

std::span<const Value> as_items(const Value& value) {
  if (value.is_array()) return value.array();
  // A non-array gives a span of one that views the argument itself, so the span lasts only as long
  // as that value.
  return {&value, 1};
}

Value make_array(Heap& heap, std::span<const Value> items) {
  // An empty array takes no heap room.
  if (items.empty()) return Value::array({});
  Value* room = heap.allocate<Value>(items.size());
  std::ranges::copy(items, room);
  return Value::array({room, items.size()});
}

Value make_object(Heap& heap, std::span<Member> members) {
  stable_sort_by(members, &Member::key);
  // Of equal names the last is kept: sorted stably, it ends each run of them.
  std::size_t unique = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
    // unique never passes i, so this copies only forward. E.g. b, a, b(2) sorts to a, b, b(2); the
    // first b is skipped, leaving a, b(2).
    members[unique++] = members[i];
  }
  if (unique == 0) return Value::object({});
  Member* room = heap.allocate<Member>(unique);
  std::copy_n(members.begin(), unique, room);
  return Value::object({room, unique});
}

Value make_object(Heap& heap, std::initializer_list<Member> members) {
  // The sort reorders the members, but initializer_list elements are const, so they are copied: up
  // to eight onto the stack, more into a vector.
  Member copy[8];
  std::vector<Member> large;
  std::span<Member> span;
  if (members.size() <= std::size(copy)) {
    std::ranges::copy(members, copy);
    span = {copy, members.size()};
  } else {
    large.assign(members.begin(), members.end());
    span = large;
  }
  return make_object(heap, span);
}

Value with_member(Heap& heap, const Value& object, std::string_view key, Value value) {
  const auto members = object.object();
  // Room for one member more than the object has; a replacement leaves the last slot unused.
  Member* room = heap.allocate<Member>(members.size() + 1);
  std::size_t n = 0;
  bool placed = false;
  for (const Member& member : members) {
    // The new member goes before the first name not below `key`. E.g. adding b to a, c gives a, b,
    // c; adding c gives a, c(new) and skips the old c.
    if (!placed && member.key >= key) {
      room[n++] = {key, value};
      placed = true;
      if (member.key == key) continue;
    }
    room[n++] = member;
  }
  if (!placed) room[n++] = {key, value};
  return Value::object({room, n});
}

}  // namespace rdf::jsonld
