#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/hash_table.hpp"

namespace rdf {

// How deeply the internal general entities of a DTD nest their references. Expat expands a
// reference by recursing once per level, so a chain of a few hundred declarations exhausts a small
// thread's stack before any handler could object; the chains are measured as the declarations
// arrive and refused past a bound. Declarations may refer to entities declared later, so a new
// declaration deepens the entities that refer to it too.
class XmlEntityNesting {
 public:
  // Records the first declaration of an entity with its replacement text. Returns false when a
  // chain of references now nests deeper than `limit` levels (a cycle nests without end).
  bool declare(std::string_view name, std::string_view text, std::size_t limit);

 private:
  // Levels of expansion a reference to the entity causes: 1 for text without references.
  HashMap<std::string, std::size_t> depth_;
  // For each name, the declared entities whose text refers to it.
  HashMap<std::string, std::vector<std::string>> referrers_;
};

}  // namespace rdf
