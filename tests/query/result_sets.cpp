/*
 * Reads SPARQL query results written as XML, JSON, TSV, CSV or RDF into one ResultSet of variable
 * names, rows mapping names to terms, and an optional boolean, and compares an expected set with
 * an actual one. XML goes through expat callbacks into SrxReader, TSV cells are parsed back into
 * terms, and CSV cells keep only plain text or blank labels, so as_csv lowers an actual result to
 * the same form before comparison. compare_results checks booleans, the sorted variable lists and
 * the row counts. It then matches rows as graphs up to blank node renaming, first ignoring order
 * and then within ORDER BY tie groups.
 */
#include "query/result_sets.hpp"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "rdf/isomorphism.hpp"
#include "rdf/vocabulary.hpp"
#include "rdf/xsd/datatype.hpp"

namespace query::testing {

namespace {

using rdf::vocab::kXsdBoolean;
using rdf::vocab::kXsdDecimal;
using rdf::vocab::kXsdDouble;
using rdf::vocab::kXsdInteger;
constexpr std::string_view kRs = "http://www.w3.org/2001/sw/DataAccess/tests/result-set#";
constexpr std::string_view kRdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

// SAX state for the XML results format.
struct SrxReader {
  ResultSet results;
  // binding names the variable of the open binding element; datatype and language describe the
  // open term element until its end tag builds the term from text.
  std::string binding;
  std::string kind;
  std::string datatype, language;
  std::string text;
  bool in_boolean = false;

  // With a namespace separator, expat reports qualified attribute names as the namespace, '|' and
  // the local name. A key therefore matches either bare or as the suffix after '|'. attributes is
  // expat's null-terminated array of alternating names and values. A missing attribute gives an
  // empty string, which end reads as no datatype or no language.
  static std::string attribute(const char** attributes, std::string_view name) {
    for (int i = 0; attributes[i]; i += 2) {
      std::string_view key = attributes[i];
      if (key == name || (key.size() > name.size() && key.ends_with(name) &&
                          key[key.size() - name.size() - 1] == '|')) {
        return attributes[i + 1];
      }
    }
    return {};
  }

  void start(std::string_view name, const char** attributes) {
    // Element names arrive as the namespace, '|' and the local name; only the local name is
    // compared.
    if (const auto bar = name.rfind('|'); bar != std::string_view::npos) {
      name = name.substr(bar + 1);
    }
    // Clearing here means text at an end tag holds only the character data that followed the
    // latest start tag.
    text.clear();
    if (name == "variable") {
      results.variables.push_back(attribute(attributes, "name"));
    } else if (name == "result") {
      results.rows.emplace_back();
    } else if (name == "binding") {
      binding = attribute(attributes, "name");
    } else if (name == "uri" || name == "bnode" || name == "literal") {
      kind = name;
      datatype = attribute(attributes, "datatype");
      language = attribute(attributes, "lang");
    } else if (name == "boolean") {
      in_boolean = true;
    }
  }

  void end(std::string_view name) {
    if (const auto bar = name.rfind('|'); bar != std::string_view::npos) {
      name = name.substr(bar + 1);
    }
    if (name == "boolean") {
      // Any content other than exactly "true" reads as false.
      results.boolean = text == "true";
      in_boolean = false;
    } else if (name == "uri") {
      // The term goes into the last row that was opened, under the latest binding name.
      results.rows.back()[binding] = rdf::Term::iri(text);
    } else if (name == "bnode") {
      results.rows.back()[binding] = rdf::Term::blank(text);
    } else if (name == "literal") {
      // A language tag wins over a datatype; with neither, the term is a simple literal.
      results.rows.back()[binding] = !language.empty()   ? rdf::Term::tagged(text, language)
                                     : !datatype.empty() ? rdf::Term::typed(text, datatype)
                                                         : rdf::Term::literal(text);
    }
  }
};

// at() throws on a term without a type or value. A literal with both xml:lang and datatype keeps
// only the language.
rdf::Term json_term(const nlohmann::json& value) {
  const std::string type = value.at("type");
  const std::string text = value.at("value");
  if (type == "uri") return rdf::Term::iri(text);
  if (type == "bnode") return rdf::Term::blank(text);
  if (value.contains("xml:lang")) return rdf::Term::tagged(text, value.at("xml:lang"));
  if (value.contains("datatype")) return rdf::Term::typed(text, value.at("datatype"));
  return rdf::Term::literal(text);
}

// For CSV only, a double quote toggles quoting so that separators inside quotes stay in the cell,
// and the quote characters are dropped. A quote doubled inside a quoted cell toggles twice and
// vanishes. The last cell is always pushed, so an empty line gives one empty cell.
std::vector<std::string> split(std::string_view line, char separator) {
  std::vector<std::string> out;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (separator == ',' && c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == separator && !quoted) {
      out.push_back(std::move(cell));
      cell.clear();
      continue;
    }
    cell += c;
  }
  out.push_back(std::move(cell));
  return out;
}

// Strips one trailing '\r' per line for CRLF files. Trailing empty lines are dropped so a final
// newline adds no row, while empty lines in the middle stay.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Only \n, \t and \r become control characters; any other escaped character stands for itself, so
// an escaped quote gives a quote. A lone backslash at the very end is kept.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

// One TSV cell: a term in its SPARQL/Turtle form.
std::optional<rdf::Term> tsv_term(std::string_view cell) {
  // An empty cell is an unbound variable.
  if (cell.empty()) return std::nullopt;
  if (cell.front() == '<') return rdf::Term::iri(std::string(cell.substr(1, cell.size() - 2)));
  if (cell.starts_with("_:")) return rdf::Term::blank(std::string(cell.substr(2)));
  if (cell.front() == '"') {
    // The last quote closes the lexical form, so escaped quotes inside need no scanning. For
    // "a\"b"@en the form is a\"b before unescaping and the rest is @en.
    const auto close = cell.rfind('"');
    std::string lexical = unescape(cell.substr(1, close - 1));
    std::string_view rest = cell.substr(close + 1);
    if (rest.starts_with("@")) return rdf::Term::tagged(lexical, std::string(rest.substr(1)));
    if (rest.starts_with("^^<")) {
      return rdf::Term::typed(lexical, std::string(rest.substr(3, rest.size() - 4)));
    }
    return rdf::Term::literal(lexical);
  }
  // Bare tokens are Turtle shorthand, tested in this order: true or false gives a boolean, an
  // exponent a double, a point a decimal, and anything else an integer. So 1.5e3 is a double and
  // 1.5 a decimal.
  if (cell == "true" || cell == "false") {
    return rdf::Term::typed(std::string(cell), std::string(kXsdBoolean));
  }
  if (cell.find_first_of("eE") != std::string_view::npos) {
    return rdf::Term::typed(std::string(cell), std::string(kXsdDouble));
  }
  if (cell.find('.') != std::string_view::npos) {
    return rdf::Term::typed(std::string(cell), std::string(kXsdDecimal));
  }
  return rdf::Term::typed(std::string(cell), std::string(kXsdInteger));
}

bool is_integer_type(std::string_view datatype) {
  const auto known = rdf::xsd::from_iri(datatype);
  return known && rdf::xsd::is_integer(*known);
}

// Digits without a sign, leading zeros or (after a point) trailing zeros.
std::string canonical_decimal(std::string_view text) {
  std::string sign;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') sign = "-";
    text.remove_prefix(1);
  }
  const auto point = text.find('.');
  std::string whole(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
  // find_first_not_of gives npos when every digit is zero; clamping it to the size erases the
  // whole part, which then becomes "0".
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (whole.empty()) whole = "0";
  // Example: "-007.50" gives "-7.5"; "-0.0" loses its sign and gives "0", so both zeros compare
  // equal.
  if (whole == "0" && fraction.empty()) sign.clear();
  return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

// Numbers compare by value: the suite writes computed numbers in more than one lexical form.
// Language tags compare without regard to case.
rdf::Term by_value(const rdf::Term& term) {
  // IRIs and blank nodes pass through unchanged.
  if (!term.is_literal()) return term;
  if (!term.language().empty()) {
    std::string tag = term.language();
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::ranges::transform(tag, tag.begin(), [](unsigned char c) { return std::tolower(c); });
    return rdf::Term::tagged(term.value(), std::move(tag));
  }
  const std::string& datatype = term.datatype();
  // Integer-derived types keep their own datatype, so an xsd:int and an xsd:integer of the same
  // value still differ.
  if (is_integer_type(datatype) || datatype == kXsdDecimal) {
    return rdf::Term::typed(canonical_decimal(term.value()), datatype);
  }
  if (datatype == kXsdDouble || datatype == std::string(rdf::vocab::kXsd) + "float") {
    // Doubles and floats are printed back with 15 significant digits, so 1.0E0 and 1 both become
    // "1". strtod ignores trailing text and gives 0 for a form it cannot read.
    const double value = std::strtod(term.value().c_str(), nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return rdf::Term::typed(text, datatype);
  }
  return term;
}

// The tie group of each row, by position: rows next to each other that agree on every ORDER BY
// key share a group; without keys every row is in one group.
std::vector<std::size_t> tie_groups(const ResultSet& results,
                                    const std::optional<OrderKeys>& order) {
  // Every row starts in group 0, which is the answer when there are no keys.
  std::vector<std::size_t> groups(results.rows.size(), 0);
  if (!order) return groups;
  const auto key = [&](std::size_t row, const std::optional<std::string>& variable) {
    const auto found = results.rows[row].find(*variable);
    return found == results.rows[row].end() ? std::nullopt
                                            : std::optional<rdf::Term>(by_value(found->second));
  };
  for (std::size_t row = 1; row < results.rows.size(); ++row) {
    // A row ties with the one before it only if every key is a variable listed in the result and
    // both rows agree on its value by value. An expression key, held as nullopt, never ties, so
    // each row then gets its own group. An empty key list ties every row. Example: key ?a over
    // rows a=1, a=1.0, a=2 gives groups 0, 0, 1.
    const bool tied = std::ranges::all_of(*order, [&](const std::optional<std::string>& variable) {
      return variable &&
             std::ranges::find(results.variables, *variable) != results.variables.end() &&
             key(row, variable) == key(row - 1, variable);
    });
    groups[row] = groups[row - 1] + (tied ? 0 : 1);
  }
  return groups;
}

// A result set as a graph: one blank node per solution, linked to each value by its variable
// and to the tie group its position falls in.
std::vector<rdf::Quad> as_graph(const ResultSet& results, const std::vector<std::size_t>& groups) {
  std::vector<rdf::Quad> quads;
  for (std::size_t index = 0; index < results.rows.size(); ++index) {
    // Labels row.0, row.1 and so on are blank nodes, so the isomorphism check may pair rows
    // freely. Only the urn:row group literal limits which expected row an actual row can match.
    const rdf::Term row = rdf::Term::blank("row." + std::to_string(index));
    quads.push_back({row, rdf::Term::iri("urn:row"),
                     rdf::Term::literal(std::to_string(groups[index])), std::nullopt});
    for (const auto& [variable, value] : results.rows[index]) {
      // Values go through by_value so that equal numbers written differently become the same
      // object.
      quads.push_back({row, rdf::Term::iri("urn:var:" + variable), by_value(value), std::nullopt});
    }
  }
  return quads;
}

std::string variable_list(std::vector<std::string> variables) {
  // Sorting makes the order of variables in a header irrelevant.
  std::ranges::sort(variables);
  std::string out;
  for (const auto& variable : variables) out += " ?" + variable;
  return out;
}

}  // namespace

std::optional<ResultSet> read_srx(std::string_view text) {
  // The '|' separator makes expat report namespaced names as the namespace, '|' and the local
  // name, which SrxReader strips.
  XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
  SrxReader reader;
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(
      parser,
      [](void* data, const char* name, const char** attributes) {
        static_cast<SrxReader*>(data)->start(name, attributes);
      },
      [](void* data, const char* name) { static_cast<SrxReader*>(data)->end(name); });
  // Character data may arrive in several pieces, hence append.
  XML_SetCharacterDataHandler(parser, [](void* data, const char* chars, int length) {
    static_cast<SrxReader*>(data)->text.append(chars, static_cast<std::size_t>(length));
  });
  // The whole input goes in one call marked final. The parser is freed on both outcomes before the
  // result is checked.
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok) return std::nullopt;
  return std::move(reader.results);
}

std::optional<ResultSet> read_srj(std::string_view text) {
  // With exceptions turned off, malformed JSON gives a discarded value. A missing head, results or
  // bindings still throws later, from at().
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  ResultSet results;
  // A boolean result carries no bindings, so it returns at once.
  if (json.contains("boolean")) {
    results.boolean = json.at("boolean").get<bool>();
    return results;
  }
  // A missing vars list reads as no variables rather than throwing.
  for (const auto& variable : json.at("head").value("vars", nlohmann::json::array())) {
    results.variables.push_back(variable);
  }
  for (const auto& binding : json.at("results").at("bindings")) {
    auto& row = results.rows.emplace_back();
    for (const auto& [variable, value] : binding.items()) row[variable] = json_term(value);
  }
  return results;
}

std::optional<ResultSet> read_tsv(std::string_view text) {
  const auto all = lines(text);
  if (all.empty()) return std::nullopt;
  ResultSet results;
  for (auto name : split(all[0], '\t')) {
    // The first line is the header; a leading '?' on a name is dropped.
    results.variables.push_back(name.starts_with("?") ? name.substr(1) : name);
  }
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto cells = split(all[i], '\t');
    auto& row = results.rows.emplace_back();
    // Cells past the header are ignored, and missing cells leave their variables unbound.
    for (std::size_t column = 0; column < cells.size() && column < results.variables.size();
         ++column) {
      if (auto term = tsv_term(cells[column])) row[results.variables[column]] = *term;
    }
  }
  return results;
}

std::optional<ResultSet> read_csv(std::string_view text) {
  const auto all = lines(text);
  if (all.empty()) return std::nullopt;
  ResultSet results;
  results.variables = split(all[0], ',');
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto cells = split(all[i], ',');
    auto& row = results.rows.emplace_back();
    for (std::size_t column = 0; column < cells.size() && column < results.variables.size();
         ++column) {
      const std::string& cell = cells[column];
      // CSV writes an unbound variable and an empty string the same way; empty cells are read as
      // unbound.
      if (cell.empty()) continue;
      // Everything but a _: label becomes a plain literal, losing IRIs, datatypes and languages.
      row[results.variables[column]] =
          cell.starts_with("_:") ? rdf::Term::blank(cell.substr(2)) : rdf::Term::literal(cell);
    }
  }
  return results;
}

// Lowers a result to what CSV can express: each non-blank term becomes a plain literal of its
// lexical text, so it compares equal to what read_csv gives for the same data.
ResultSet as_csv(const ResultSet& results) {
  ResultSet out = results;
  for (auto& row : out.rows) {
    for (auto& [variable, value] : row) {
      if (!value.is_blank()) value = rdf::Term::literal(value.value());
    }
  }
  return out;
}

// Indexes the quads by subject and predicate IRI. It then reads the first subject typed
// rs:ResultSet in quad order and returns nullopt when there is none.
std::optional<ResultSet> read_rdf_results(const std::vector<rdf::Quad>& quads) {
  std::multimap<std::pair<rdf::Term, std::string>, rdf::Term> objects;
  for (const auto& quad : quads) {
    objects.emplace(std::pair(quad.subject, quad.predicate.value()), quad.object);
  }
  const auto values = [&](const rdf::Term& subject, std::string_view local) {
    std::vector<rdf::Term> out;
    const auto [begin, end] = objects.equal_range({subject, std::string(kRs) + std::string(local)});
    for (auto it = begin; it != end; ++it) out.push_back(it->second);
    return out;
  };
  for (const auto& quad : quads) {
    if (quad.predicate.value() != kRdfType ||
        quad.object.value() != std::string(kRs) + "ResultSet") {
      continue;
    }
    ResultSet results;
    // With several rs:boolean values the last one wins; with none, the boolean stays unset.
    for (const auto& flag : values(quad.subject, "boolean"))
      results.boolean = flag.value() == "true";
    for (const auto& variable : values(quad.subject, "resultVariable")) {
      results.variables.push_back(variable.value());
    }
    // Solutions of an ordered result carry their place as rs:index.
    auto solutions = values(quad.subject, "solution");
    // A solution without rs:index sorts as 0. stable_sort keeps graph order among equal indexes,
    // and std::stol throws on a non-numeric index.
    const auto index = [&](const rdf::Term& solution) {
      const auto found = values(solution, "index");
      return found.empty() ? 0L : std::stol(found.front().value());
    };
    std::ranges::stable_sort(solutions, {}, index);
    for (const auto& solution : solutions) {
      auto& row = results.rows.emplace_back();
      for (const auto& binding : values(solution, "binding")) {
        const auto variable = values(binding, "variable");
        const auto value = values(binding, "value");
        // A binding missing its variable or its value is skipped; with several of either, the
        // first is used.
        if (!variable.empty() && !value.empty()) row[variable[0].value()] = value[0];
      }
    }
    return results;
  }
  return std::nullopt;
}

// Returns an empty string when the sets agree, or otherwise a short reason naming the first check
// that failed.
std::string compare_results(const ResultSet& expected, const ResultSet& actual,
                            const std::optional<OrderKeys>& order) {
  // If either side is a boolean result, only the booleans are compared, so an ASK result against a
  // SELECT result fails here.
  if (expected.boolean || actual.boolean) {
    return expected.boolean == actual.boolean ? "" : "a different boolean";
  }
  if (variable_list(expected.variables) != variable_list(actual.variables)) {
    return "variables" + variable_list(actual.variables) + " instead of" +
           variable_list(expected.variables);
  }
  if (expected.rows.size() != actual.rows.size()) {
    return std::to_string(actual.rows.size()) + " solutions instead of " +
           std::to_string(expected.rows.size());
  }
  // This first pass puts every row in group 0, so rows match as a bag in any order. Only after it
  // succeeds does the order check run, so its failure can be reported as an ordering problem.
  if (!rdf::testing::Isomorphism::equal(as_graph(expected, tie_groups(expected, std::nullopt)),
                                        as_graph(actual, tie_groups(actual, std::nullopt)))) {
    return "different solutions";
  }
  // The actual rows take the tie groups of the expected rows at their positions.
  const auto groups = tie_groups(expected, order);
  // An actual row must match an expected row from the same run of ties. With groups 0, 0, 1 the
  // first two actual rows may swap, but the third must match the last expected row.
  if (!rdf::testing::Isomorphism::equal(as_graph(expected, groups), as_graph(actual, groups))) {
    return "the solutions in another order";
  }
  return "";
}

}  // namespace query::testing
