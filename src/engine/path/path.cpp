/*
 * Turns the parsed structural ShaclPath tree into the engine's Path, and answers questions about
 * that path. from walks the model's variant recursively, moving list members and boxed inner paths
 * into the matching engine forms. nullable decides from the forms whether the empty walk matches.
 * values answers for one focus by binding the path to the dataset.
 */
#include "engine/path/path.hpp"

#include "engine/path/bound_path.hpp"

namespace engine {

namespace model = shacl_structural_model;

namespace {

std::vector<Path> convert_members(std::vector<model::ShaclPath>&& members) {
  std::vector<Path> converted;
  converted.reserve(members.size());
  for (model::ShaclPath& member : members) converted.push_back(Path::from(std::move(member)));
  return converted;
}

template <typename Form, typename Boxed>
Path convert_boxed(Boxed&& boxed) {
  // The inner path is moved out of the model's box and converted recursively, then wrapped in the
  // engine form named by Form.
  return Path(Form{Path::from(std::move(*boxed.path))});
}

bool any_nullable(const std::vector<Path>& members) {
  for (const Path& member : members) {
    if (member.nullable()) return true;
  }
  return false;
}

bool all_nullable(const std::vector<Path>& members) {
  for (const Path& member : members) {
    if (!member.nullable()) return false;
  }
  return true;
}

}  // namespace

Path Path::from(model::ShaclPath path) {
  return std::visit(
      [](auto&& form) -> Path {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, model::ShaclPath::Predicate>) {
          // The predicate's IRI is rebuilt as an rdf::Term from its string.
          return Path(Predicate{rdf::Term::iri(form.iri.str())});
        } else if constexpr (std::is_same_v<T, model::ShaclPath::Sequence>) {
          return Path(Sequence{convert_members(std::move(form.members))});
        } else if constexpr (std::is_same_v<T, model::ShaclPath::Alternative>) {
          return Path(Alternative{convert_members(std::move(form.members))});
        } else if constexpr (std::is_same_v<T, model::ShaclPath::Inverse>) {
          return convert_boxed<Inverse>(form);
        } else if constexpr (std::is_same_v<T, model::ShaclPath::ZeroOrMore>) {
          return convert_boxed<ZeroOrMore>(form);
        } else if constexpr (std::is_same_v<T, model::ShaclPath::OneOrMore>) {
          return convert_boxed<OneOrMore>(form);
        } else {
          return convert_boxed<ZeroOrOne>(form);
        }
      },
      std::move(path.form));
}

// A predicate is never nullable. A sequence is nullable only when every member is, and an
// alternative when any member is. Star and optional always are; inverse and one-or-more follow
// their inner path. For example, a* / b? is nullable, while a* / b is not.
bool Path::nullable() const {
  return std::visit(
      [](const auto& form) -> bool {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, Predicate>) {
          return false;
        } else if constexpr (std::is_same_v<T, Sequence>) {
          return all_nullable(form.members);
        } else if constexpr (std::is_same_v<T, Alternative>) {
          return any_nullable(form.members);
        } else if constexpr (std::is_same_v<T, ZeroOrMore> || std::is_same_v<T, ZeroOrOne>) {
          return true;
        } else {
          return form.path->nullable();
        }
      },
      form_);
}

std::vector<rdf::Term> Path::values(const rdf::Dataset& dataset, rdf::TermView focus) const {
  // Each call resolves the predicates again by building a temporary BoundPath for this one focus.
  return BoundPath(*this, dataset).values(focus);
}

}  // namespace engine
