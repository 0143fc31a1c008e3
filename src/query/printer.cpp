/*
 * Renders queries, graph patterns, expressions and property paths as parenthesised prefix text,
 * each operator name followed by its operands. A single Printer walks the algebra by visiting each
 * variant and overloading a node method per alternative, appending to one string that take hands
 * back. Queries and patterns print in multiline mode, where each child pattern begins a new line
 * indented two spaces per nesting level. Expressions and paths print on one line, and an EXISTS
 * pattern inside an expression is printed on one line by a separate printer.
 */
#include "query/printer.hpp"

#include <cctype>
#include <regex>

#include "query/builtins.hpp"
#include "rdf/ntriples_writer.hpp"
#include "rdf/vocabulary.hpp"

namespace query {

namespace {

std::string_view aggregate_name(AggregateFunction function) {
  switch (function) {
    case AggregateFunction::Count:
      return "count";
    case AggregateFunction::Sum:
      return "sum";
    case AggregateFunction::Min:
      return "min";
    case AggregateFunction::Max:
      return "max";
    case AggregateFunction::Avg:
      return "avg";
    case AggregateFunction::Sample:
      return "sample";
    case AggregateFunction::GroupConcat:
      return "group_concat";
  }
  // Returned only when the value matches none of the named enumerators.
  return "?";
}

std::string_view repetition_name(Repetition kind) {
  switch (kind) {
    case Repetition::ZeroOrMore:
      return "path*";
    case Repetition::OneOrMore:
      return "path+";
    case Repetition::ZeroOrOne:
      return "path?";
  }
  return "?";
}

// Numbers and booleans print as the query would write them, 1 rather than
// "1"^^<http://www.w3.org/2001/XMLSchema#integer>, when the text reads back as the same literal.
bool is_plain_number_or_boolean(const rdf::Term& term) {
  if (!term.is_literal()) return false;
  const std::string& value = term.value();
  const std::string_view datatype = term.datatype();
  // Only the two canonical spellings count, so "1"^^xsd:boolean keeps its full form.
  if (datatype == rdf::vocab::kXsdBoolean) return value == "true" || value == "false";
  // The patterns are compiled once and shared by later calls. Each one accepts only text the query
  // syntax reads back with the same datatype: "1.5" as a decimal prints bare, "1." does not
  // because a digit must follow the point, and "1" as a double keeps its full form because bare 1
  // would read back as an integer.
  static const std::regex kInteger(R"([+-]?[0-9]+)");
  static const std::regex kDecimal(R"([+-]?[0-9]*\.[0-9]+)");
  static const std::regex kDouble(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)[eE][+-]?[0-9]+)");
  if (datatype == rdf::vocab::kXsdInteger) return std::regex_match(value, kInteger);
  if (datatype == rdf::vocab::kXsdDecimal) return std::regex_match(value, kDecimal);
  if (datatype == rdf::vocab::kXsdDouble) return std::regex_match(value, kDouble);
  return false;
}

class Printer {
 public:
  explicit Printer(bool multiline) : multiline_(multiline) {}

  std::string take() { return std::move(out_); }

  void term(const rdf::Term& term) {
    if (is_plain_number_or_boolean(term)) {
      out_ += term.value();
    } else {
      rdf::write_term(out_, term);
    }
  }
  void variable(const Variable& variable) { out_ += "?" + variable.name; }
  void position(const TermPattern& position) {
    // A position holds either a variable or a term, and the matching private print overload
    // handles it.
    std::visit([this](const auto& value) { print(value); }, position);
  }

  void path(const PropertyPath& path) {
    std::visit([this](const auto& node) { path_node(node); }, path.value);
  }

  void expression(const Expression& expression) {
    std::visit([this](const auto& node) { expression_node(node); }, expression.value);
  }

  void pattern(const GraphPattern& pattern) {
    std::visit([this](const auto& node) { pattern_node(node); }, pattern.value);
  }

  void query(const Query& query) {
    // Indexed by the enum's integer value, so this order must follow the declaration order of
    // QueryForm.
    static constexpr std::string_view kForms[] = {"select", "construct", "describe", "ask"};
    out_ += "(";
    out_ += kForms[static_cast<int>(query.form)];
    if (query.dataset) {
      out_ += " (dataset";
      for (const auto& iri : query.dataset->default_graphs) out_ += " <" + iri + ">";
      for (const auto& iri : query.dataset->named_graphs) out_ += " (named <" + iri + ">)";
      out_ += ")";
    }
    if (!query.construct_template.empty()) {
      out_ += " (template";
      for (const auto& triple : query.construct_template) {
        out_ += " ";
        print(triple);
      }
      out_ += ")";
    }
    if (query.form == QueryForm::Describe) {
      // list supplies the leading space and parentheses, for example " (?x <a>)".
      list(query.describe_targets, [this](const TermPattern& p) { position(p); });
    }
    child(query.pattern);
    out_ += ")";
  }

 private:
  void print(const rdf::Term& value) { term(value); }
  void print(const Variable& value) { variable(value); }
  void print(const TriplePattern& triple) {
    out_ += "(";
    position(triple.subject);
    out_ += " ";
    position(triple.predicate);
    out_ += " ";
    position(triple.object);
    out_ += ")";
  }

  // Writes " (" then the items separated by single spaces, then ")": three variables give " (?a ?b
  // ?c)", and an empty range gives " ()".
  template <typename Items, typename Each>
  void list(const Items& items, Each each) {
    out_ += " (";
    bool first = true;
    for (const auto& item : items) {
      if (!first) out_ += " ";
      first = false;
      each(item);
    }
    out_ += ")";
  }

  // Each operand is preceded by one space, so an operation prints as "(name a b)".
  void arguments(const std::vector<Expression>& operands) {
    for (const auto& operand : operands) {
      out_ += " ";
      expression(operand);
    }
  }

  void path_node(const rdf::Term& iri) { term(iri); }
  void path_node(const PathInverse& node) { unary_path("inv", *node.path); }
  void path_node(const PathSequence& node) { binary_path("seq", *node.left, *node.right); }
  void path_node(const PathAlternative& node) { binary_path("alt", *node.left, *node.right); }
  void path_node(const PathRepetition& node) { unary_path(repetition_name(node.kind), *node.path); }
  void path_node(const PathNegatedSet& node) {
    out_ += "(notoneof";
    for (const auto& iri : node.iris) {
      out_ += " ";
      term(iri);
    }
    out_ += ")";
  }
  void unary_path(std::string_view name, const PropertyPath& inner) {
    out_ += "(";
    out_ += name;
    out_ += " ";
    path(inner);
    out_ += ")";
  }
  void binary_path(std::string_view name, const PropertyPath& left, const PropertyPath& right) {
    out_ += "(";
    out_ += name;
    out_ += " ";
    path(left);
    out_ += " ";
    path(right);
    out_ += ")";
  }

  void expression_node(const Variable& node) { variable(node); }
  void expression_node(const rdf::Term& node) { term(node); }
  void expression_node(const Operation& node) {
    out_ += "(";
    // The operator name is lowercased one character at a time to match the other lowercase
    // operator names.
    for (char c : operator_name(node.op)) out_ += static_cast<char>(std::tolower(c));
    arguments(node.operands);
    out_ += ")";
  }
  void expression_node(const FunctionCall& node) {
    out_ += "(<" + node.iri + ">";
    arguments(node.arguments);
    out_ += ")";
  }
  void expression_node(const Regex& node) {
    out_ += "(regex";
    arguments(node.arguments);
    out_ += ")";
  }
  void expression_node(const Replace& node) {
    out_ += "(replace";
    arguments(node.arguments);
    out_ += ")";
  }
  void expression_node(const Exists& node) {
    out_ += "(exists ";
    // A separate single-line printer keeps the pattern on the expression's line, whatever this
    // printer's mode and indent.
    Printer inline_printer(false);
    inline_printer.pattern(*node.pattern);
    out_ += inline_printer.take();
    out_ += ")";
  }

  // A child pattern on its own line, one level deeper.
  void child(const GraphPattern& inner) {
    // The depth rises before the newline, so a query's pattern is indented two spaces and the
    // children of a join under it four; it falls afterwards, so siblings share one level.
    ++indent_;
    if (multiline_) {
      out_ += "\n";
      out_.append(2 * indent_, ' ');
    } else {
      out_ += " ";
    }
    pattern(inner);
    --indent_;
  }

  // Writes no closing parenthesis; every caller appends ")" after its operands. Names ending in a
  // space, such as "filter ", run directly into their first operand.
  void open(std::string_view name) {
    out_ += "(";
    out_ += name;
  }

  void pattern_node(const Bgp& node) {
    open("bgp");
    for (const auto& triple : node.triples) {
      out_ += " ";
      print(triple);
    }
    out_ += ")";
  }
  void pattern_node(const PathPattern& node) {
    open("path ");
    position(node.subject);
    out_ += " ";
    path(node.path);
    out_ += " ";
    position(node.object);
    out_ += ")";
  }
  void binary_pattern(std::string_view name, const GraphPattern& left, const GraphPattern& right) {
    open(name);
    child(left);
    child(right);
    out_ += ")";
  }
  void pattern_node(const Join& node) { binary_pattern("join", *node.left, *node.right); }
  void pattern_node(const Union& node) { binary_pattern("union", *node.left, *node.right); }
  void pattern_node(const Lateral& node) { binary_pattern("lateral", *node.left, *node.right); }
  void pattern_node(const Minus& node) { binary_pattern("minus", *node.left, *node.right); }
  void pattern_node(const LeftJoin& node) {
    open("leftjoin");
    child(*node.left);
    child(*node.right);
    // The optional condition follows both children, so in multiline mode it ends the right child's
    // last line.
    if (node.condition) {
      out_ += " ";
      expression(*node.condition);
    }
    out_ += ")";
  }
  void pattern_node(const Filter& node) {
    open("filter ");
    expression(node.condition);
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Graph& node) {
    open("graph ");
    position(node.name);
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Extend& node) {
    // The open parenthesis here starts the variable-expression pair, which is closed before the
    // child pattern is printed.
    open("extend (");
    variable(node.variable);
    out_ += " ";
    expression(node.expression);
    out_ += ")";
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Values& node) {
    open("values");
    list(node.variables, [this](const Variable& v) { variable(v); });
    // Each row is a list of the same width as the variables, with undef marking an absent value.
    for (const auto& row : node.rows) {
      list(row, [this](const std::optional<rdf::Term>& value) {
        if (value) {
          term(*value);
        } else {
          out_ += "undef";
        }
      });
    }
    out_ += ")";
  }
  void pattern_node(const Service& node) {
    open(node.silent ? "service silent " : "service ");
    position(node.name);
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const OrderBy& node) {
    open("order");
    list(node.conditions, [this](const OrderCondition& condition) {
      // Only descending keys are wrapped; ascending keys print as the bare expression.
      if (condition.descending) out_ += "(desc ";
      expression(condition.expression);
      if (condition.descending) out_ += ")";
    });
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Project& node) {
    open("project");
    list(node.variables, [this](const Variable& v) { variable(v); });
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Distinct& node) {
    open("distinct");
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Reduced& node) {
    open("reduced");
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Slice& node) {
    open("slice ");
    out_ += std::to_string(node.offset);
    out_ += ' ';
    // A missing limit prints as "_", so offset 10 without a limit gives "(slice 10 _".
    out_ += node.limit ? std::to_string(*node.limit) : "_";
    child(*node.inner);
    out_ += ")";
  }
  void pattern_node(const Group& node) {
    open("group");
    list(node.keys, [this](const Expression& key) { expression(key); });
    list(node.aggregates, [this](const AggregateBinding& binding) {
      out_ += "(";
      variable(binding.variable);
      out_ += " (";
      out_ += aggregate_name(binding.aggregate.function);
      if (binding.aggregate.distinct) out_ += " distinct";
      if (binding.aggregate.argument) {
        out_ += " ";
        expression(*binding.aggregate.argument);
      }
      // group_concat always prints its separator, as a plain literal, even when it is the default.
      if (binding.aggregate.function == AggregateFunction::GroupConcat) {
        out_ += " ";
        term(rdf::Term::literal(binding.aggregate.separator));
      }
      out_ += "))";
    });
    child(*node.inner);
    out_ += ")";
  }

  bool multiline_;
  std::size_t indent_ = 0;
  std::string out_;
};

// A new printer for each call, so no indent or output carries over from one call to the next.
template <typename Node, typename Print>
std::string print_with(const Node& node, bool multiline, Print print) {
  Printer printer(multiline);
  print(printer, node);
  return printer.take();
}

}  // namespace

// Queries and patterns are printed in multiline mode, expressions and paths on a single line.
std::string to_sse(const Query& query) {
  return print_with(query, true, [](Printer& p, const Query& q) { p.query(q); });
}
std::string to_sse(const GraphPattern& pattern) {
  return print_with(pattern, true, [](Printer& p, const GraphPattern& g) { p.pattern(g); });
}
std::string to_sse(const Expression& expression) {
  return print_with(expression, false, [](Printer& p, const Expression& e) { p.expression(e); });
}
std::string to_sse(const PropertyPath& path) {
  return print_with(path, false, [](Printer& p, const PropertyPath& x) { p.path(x); });
}

}  // namespace query
