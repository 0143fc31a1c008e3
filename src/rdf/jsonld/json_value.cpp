#include "rdf/jsonld/json_value.hpp"

#include <charconv>
#include <cmath>

#include "rdf/json_string.hpp"

namespace rdf::jsonld {

namespace {

const Value kNull;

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
      const std::size_t start = out.size();
      append_number(out, value.as_double());
      // A double keeps a mark of being one, as JSON writers show "1.0".
      if (std::isfinite(value.as_double()) && out.find_first_of(".e", start) == std::string::npos) {
        out += ".0";
      }
      return;
    }
    case Value::Kind::String:
      return append_json_string(out, value.as_string());
    default:
      out += "null";
  }
}

bool has_members(const Value& value) {
  return value.is_structured() && !value.empty();
}

// The slot that a container being dismantled lends to the walk: its first member.
Value& first_member(Value& container) {
  return container.is_array() ? container.array().front() : container.object().begin()->second;
}

// Removes one member other than the first, moving it into `out`; false when only the first is
// left.
bool take_later_member(Value& container, Value& out) {
  if (container.size() <= 1) return false;
  if (container.is_array()) {
    out = std::move(container.array().back());
    container.array().pop_back();
  } else {
    Object& members = container.object();
    auto last = std::prev(members.end());
    out = std::move(last->second);
    members.erase(last);
  }
  return true;
}

}  // namespace

// Frees a value's members without recursion and without allocating. The containers still being
// emptied form a chain through their own first members: each holds the one before it where its
// first member was, which is why no stack is needed.
void dismantle(Value& value) noexcept {
  if (!has_members(value)) return;
  Value member = std::move(first_member(value));
  first_member(value) = Value();     // the end of the chain
  Value pending = std::move(value);  // the innermost container still being emptied
  while (true) {
    if (has_members(member)) {
      Value inner = std::move(first_member(member));
      first_member(member) = std::move(pending);
      pending = std::move(member);
      member = std::move(inner);
      continue;
    }
    member = Value();  // a scalar or an empty container
    while (!take_later_member(pending, member)) {
      Value outer = std::move(first_member(pending));
      pending = std::move(outer);  // frees the emptied container
      if (pending.is_null()) return;
    }
  }
}

Value::~Value() {
  dismantle(*this);
}

Value::Value(const Value& other) {
  if (!other.is_structured()) {
    data_ = other.data_;
    return;
  }
  // Containers are created empty and filled level by level; an array reserves its members
  // first, so the addresses queued for filling stay put.
  struct Copy {
    const Value* from;
    Value* to;
  };
  data_ = other.is_array() ? decltype(data_)(Array()) : decltype(data_)(Object());
  std::vector<Copy> queue{{&other, this}};
  auto shell = [](const Value& from) -> Value {
    if (from.is_array()) return Array();
    if (from.is_object()) return Object();
    return Value(from);
  };
  while (!queue.empty()) {
    const Copy next = queue.back();
    queue.pop_back();
    if (next.from->is_array()) {
      Array& members = next.to->array();
      members.reserve(next.from->size());
      for (const Value& member : next.from->array()) {
        members.push_back(shell(member));
        if (has_members(member)) queue.push_back({&member, &members.back()});
      }
    } else {
      Object& members = next.to->object();
      for (const auto& [key, member] : next.from->object()) {
        Value& copy = members.emplace_hint(members.end(), key, shell(member))->second;
        if (has_members(member)) queue.push_back({&member, &copy});
      }
    }
  }
}

Value& Value::operator=(const Value& other) {
  if (this != &other) *this = Value(other);
  return *this;
}

double Value::as_double() const {
  switch (kind()) {
    case Kind::Integer:
      return static_cast<double>(std::get<std::int64_t>(data_));
    case Kind::Unsigned:
      return static_cast<double>(std::get<std::uint64_t>(data_));
    default:
      return std::get<double>(data_);
  }
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& members = object();
  auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* member = find(key);
  return member ? *member : kNull;
}

Value& Value::operator[](std::string_view key) {
  if (is_null()) data_ = Object();
  Object& members = object();
  auto it = members.find(key);
  if (it == members.end()) it = members.emplace(std::string(key), Value()).first;
  return it->second;
}

std::size_t Value::size() const {
  switch (kind()) {
    case Kind::Null:
      return 0;
    case Kind::Array:
      return array().size();
    case Kind::Object:
      return object().size();
    default:
      return 1;
  }
}

void Value::push_back(Value value) {
  if (is_null()) data_ = Array();
  array().push_back(std::move(value));
}

std::string Value::dump() const {
  // Each open container with the position of its next member; members of an object are written
  // with their names.
  struct Open {
    const Value* container;
    std::size_t index = 0;
    Object::const_iterator member;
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
        open.push_back(
            {next, 0, next->is_object() ? next->object().begin() : Object::const_iterator()});
      }
      next = nullptr;
    }
    if (open.empty()) return out;
    Open& top = open.back();
    const bool array = top.container->is_array();
    if (top.index == top.container->size()) {
      out += array ? ']' : '}';
      open.pop_back();
      continue;
    }
    if (top.index++ > 0) out += ',';
    if (array) {
      next = &top.container->array()[top.index - 1];
    } else {
      append_json_string(out, top.member->first);
      out += ':';
      next = &(top.member++)->second;
    }
  }
}

bool operator==(const Value& a, const Value& b) {
  std::vector<std::pair<const Value*, const Value*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->is_number() && y->is_number()) {
      const bool same =
          x->kind() == y->kind() ? x->data_ == y->data_ : x->as_double() == y->as_double();
      if (!same) return false;
    } else if (x->kind() != y->kind() || x->size() != y->size()) {
      return false;
    } else if (x->is_array()) {
      for (std::size_t i = 0; i < x->size(); ++i) pending.emplace_back(&(*x)[i], &(*y)[i]);
    } else if (x->is_object()) {
      for (auto i = x->object().begin(), j = y->object().begin(); i != x->object().end();
           ++i, ++j) {
        if (i->first != j->first) return false;
        pending.emplace_back(&i->second, &j->second);
      }
    } else if (x->data_ != y->data_) {
      return false;
    }
  }
  return true;
}

Array as_array(Value value) {
  if (value.is_array()) return std::move(value.array());
  Array array;
  array.push_back(std::move(value));
  return array;
}

Value object_of(std::string key, Value value) {
  Object members;
  members.emplace(std::move(key), std::move(value));
  return members;
}

}  // namespace rdf::jsonld
