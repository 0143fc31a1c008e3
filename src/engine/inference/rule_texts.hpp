#pragma once

#include <span>
#include <string>
#include <string_view>

// The inference rules as SPARQL text: each rule is a CONSTRUCT template (the head) and the WHERE
// pattern it is built from (the body).
namespace engine::inference {

struct RuleText {
  std::string_view head;
  std::string_view body;
};

// The PREFIX lines for rdf:, rdfs:, owl: and xsd: that every rule query starts with.
extern const std::string_view rule_prefixes;

std::span<const RuleText> rdfs_rules();
std::span<const RuleText> owl_rl_rules();

// The full CONSTRUCT query of one rule.
std::string rule_query_text(const RuleText& rule);

}  // namespace engine::inference
