// The engine path written as a SPARQL property path.
#include <type_traits>

#include "engine/path/path.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/try.hpp"

namespace engine {

namespace {

class SparqlPathWriter {
 public:
  // Each nested write checks the stack guard, once per path level, so a deep path fails as Invalid
  // rather than overflowing the stack.
  Result<query::PropertyPath> write(const Path& path) {
    if (guard_.exhausted()) return fail(Error::invalid("Property path nested too deeply"));
    // Overload resolution picks the write_form that matches each variant alternative.
    return std::visit([this](const auto& form) { return write_form(form); }, path.form());
  }

 private:
  Result<query::PropertyPath> write_form(const Path::Predicate& predicate) {
    return query::PropertyPath{predicate.iri};
  }
  Result<query::PropertyPath> write_form(const Path::Sequence& sequence) {
    return fold<query::PathSequence>(sequence.members);
  }
  Result<query::PropertyPath> write_form(const Path::Alternative& alternative) {
    return fold<query::PathAlternative>(alternative.members);
  }
  Result<query::PropertyPath> write_form(const Path::Inverse& inverse) {
    auto inner = VB_TRY(write(*inverse.path));
    return query::PropertyPath{query::PathInverse{std::move(inner)}};
  }
  Result<query::PropertyPath> write_form(const Path::ZeroOrMore& repeated) {
    return repetition(query::Repetition::ZeroOrMore, *repeated.path);
  }
  Result<query::PropertyPath> write_form(const Path::OneOrMore& repeated) {
    return repetition(query::Repetition::OneOrMore, *repeated.path);
  }
  Result<query::PropertyPath> write_form(const Path::ZeroOrOne& repeated) {
    return repetition(query::Repetition::ZeroOrOne, *repeated.path);
  }

  // The inner path is written first; any error from it stops the whole write.
  Result<query::PropertyPath> repetition(query::Repetition kind, const Path& path) {
    auto inner = VB_TRY(write(path));
    return query::PropertyPath{query::PathRepetition{kind, std::move(inner)}};
  }

  // ((m1 op m2) op m3) ...
  template <typename Binary>
  Result<query::PropertyPath> fold(const std::vector<Path>& members) {
    // Parsing guarantees at least two members, so an empty list is a Runtime error. A single
    // member would come back unwrapped.
    if (members.empty()) return fail(Error::runtime("Compiled paths have at least two members"));
    auto folded = VB_TRY(write(members.front()));
    for (std::size_t i = 1; i < members.size(); ++i) {
      auto next = VB_TRY(write(members[i]));
      // A left fold: members a, b, c give Binary{Binary{a, b}, c}.
      folded = query::PropertyPath{Binary{std::move(folded), std::move(next)}};
    }
    return folded;
  }

  // One guard per sparql() call, shared by every nested write of that call.
  rdf::StackGuard guard_;
};

}  // namespace

Result<query::PropertyPath> Path::sparql() const {
  return SparqlPathWriter().write(*this);
}

}  // namespace engine
