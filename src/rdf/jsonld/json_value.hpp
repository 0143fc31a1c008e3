#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rdf::jsonld {

class Value;
using Array = std::vector<Value>;
// Members iterate in key order, the order in which the JSON-LD algorithms visit them.
using Object = std::map<std::string, Value, std::less<>>;

// A JSON value as the JSON-LD algorithms read and build it. Nothing here throws except
// allocation failure, and destroying a value never allocates: a value is freed on the way out of
// an allocation failure, where a destructor that needed memory would end the process. Copying,
// comparing, writing and destroying walk a value without recursion, so its depth costs no native
// stack.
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

  Value() = default;
  Value(const Value& other);
  Value(Value&& other) noexcept = default;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept = default;
  ~Value();

  Value(std::nullptr_t) {}                 // NOLINT: JSON values convert implicitly
  Value(bool boolean) : data_(boolean) {}  // NOLINT
  template <std::signed_integral Number>
  Value(Number number) : data_(static_cast<std::int64_t>(number)) {}  // NOLINT
  template <std::unsigned_integral Number>
  requires(!std::same_as<Number, bool>) Value(Number number)
      : data_(static_cast<std::uint64_t>(number)) {}          // NOLINT
  Value(double number) : data_(number) {}                     // NOLINT
  Value(std::string text) : data_(std::move(text)) {}         // NOLINT
  Value(std::string_view text) : data_(std::string(text)) {}  // NOLINT
  Value(const char* text) : data_(std::string(text)) {}       // NOLINT
  Value(Array array) : data_(std::move(array)) {}             // NOLINT
  Value(Object object) : data_(std::move(object)) {}          // NOLINT

  Kind kind() const { return static_cast<Kind>(data_.index()); }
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
  bool as_bool() const { return std::get<bool>(data_); }
  double as_double() const;
  std::int64_t as_int64() const { return std::get<std::int64_t>(data_); }
  std::uint64_t as_uint64() const { return std::get<std::uint64_t>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& array() const { return std::get<Array>(data_); }
  Array& array() { return std::get<Array>(data_); }
  const Object& object() const { return std::get<Object>(data_); }
  Object& object() { return std::get<Object>(data_); }

  // Objects: whether a member is there; false for any other kind.
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  const Value* find(std::string_view key) const;
  // The member under `key`, or null when there is none (or this is no object).
  const Value& operator[](std::string_view key) const;
  // The member under `key`, added as null when missing; a null value becomes an object first.
  Value& operator[](std::string_view key);
  // Array members; the index must be in range.
  const Value& operator[](std::size_t index) const { return array()[index]; }

  // Members of an array or object; zero for null, one for any other value.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Appends to an array; a null value becomes an array first.
  void push_back(Value value);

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
  friend void dismantle(Value& value) noexcept;

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      data_;
};

// A value that is not an array as the one member of an array; an array as it is.
Array as_array(Value value);

// An object of one member. Unlike an initializer list, which copies, it moves the value in.
Value object_of(std::string key, Value value);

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
