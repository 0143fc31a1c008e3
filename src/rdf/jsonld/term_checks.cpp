/*
 * Caches, per pool id, whether its text is an IRI or a language tag, checking each text on its
 * first request only.
 */
#include "rdf/jsonld/term_checks.hpp"

#include "rdf/iri.hpp"
#include "rdf/jsonld/literal_forms.hpp"

namespace rdf::jsonld {

template <typename Check>
bool TermChecks::answer(std::vector<Answer>& answers, StringPool::Id id, Check check) {
  // The cache grows to at least the pool's current size, so most later ids need no further resize.
  if (id >= answers.size())
    answers.resize(std::max<std::size_t>(id + 1, strings_.size()), kUnknown);
  if (answers[id] == kUnknown) answers[id] = check(strings_.text(id)) ? kYes : kNo;
  return answers[id] == kYes;
}

bool TermChecks::iri(StringPool::Id id) {
  return answer(iri_, id, [](std::string_view text) { return parse_iri(text).has_value(); });
}

bool TermChecks::language(StringPool::Id id) {
  return answer(language_, id, well_formed_language);
}

}  // namespace rdf::jsonld
