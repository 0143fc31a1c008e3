#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <absl/functional/function_ref.h>
#include <variant>
#include <vector>

#include "engine/constraints/shape_index.hpp"
#include "engine/error.hpp"
#include "engine/path/path.hpp"
#include "engine/pattern/pattern.hpp"
#include "rdf/box.hpp"
#include "rdf/dataset.hpp"
#include "rdf/hash_table.hpp"
#include "rdf/stack_guard.hpp"
#include "rdf/term.hpp"
#include "structural_model/expression.hpp"

namespace engine {

class Functions;

// The state of one expression read. The blank nodes whose expressions are being read form the
// current line of descent: reaching one again is a cycle, and their number is the nesting depth.
// Members may be shared between lists, so a small graph can stand for an exponentially large
// expression. Reading every node once is linear in the graph whatever its size; only reading a
// node again (an expression node, or the sh:path value of one) re-expands what was read before,
// and the count of nodes read within re-expansions bounds that.
struct ExpressionChain {
  rdf::HashSet<rdf::Term> under_reading;
  rdf::HashSet<rdf::Term> read_before;  // blank expression nodes and path values
  std::size_t open_reexpansions = 0;    // re-expanded nodes on the line of descent
  std::optional<rdf::Term> reexpanded;  // the outermost of them
  std::size_t reexpanded_nodes = 0;
  rdf::StackGuard stack;
};

// The executable SHACL node expression, lowered from the structural one: shape references are
// indices into the compiled shape list and paths are executable. Immutable after lowering.
// Whatever walks it recursively (lowering, evaluation, destruction) goes as deep as it nests, and
// read() bounded that nesting; no other bound protects those recursions.
class NodeExpression {
 public:
  template <typename T>
  using Box = rdf::Box<T>;

  struct FocusNode {};
  struct Constant {
    rdf::Term term;
  };
  struct Path {
    engine::Path path;
  };
  struct Union {
    std::vector<NodeExpression> members;
  };
  struct Intersection {
    std::vector<NodeExpression> members;
  };
  struct FilterShape {
    std::size_t shape;
    Box<NodeExpression> nodes;
  };
  struct Function {
    std::string function;  // the IRI of a SHACL function of the shapes graph
    std::vector<NodeExpression> arguments;
  };
  using Form = std::variant<FocusNode, Constant, Path, Union, Intersection, FilterShape, Function>;

  explicit NodeExpression(Form form) : form_(std::move(form)) {}
  const Form& form() const { return form_; }

  // Reads the expression node of a shapes graph. Only the IRIs of the compiled functions are
  // consulted, to recognise function calls.
  static Result<shacl_structural_model::NodeExpression> read(const rdf::Dataset& shapes,
                                                             rdf::TermView node,
                                                             const Functions& functions);
  // One level of read(): the expression of node, with its nested expressions.
  static Result<shacl_structural_model::NodeExpression> read_inner(const rdf::Dataset& shapes,
                                                                   rdf::TermView node,
                                                                   const Functions& functions,
                                                                   ExpressionChain& chain);

  // Resolves filter shapes to their indices and paths to executable ones. It recurses as deep as
  // the expression nests, which read() bounded.
  static Result<NodeExpression> lower(shacl_structural_model::NodeExpression expression,
                                      const ShapeIndex& shapes);

  // Whether a node conforms to the filter shape with the given index.
  using FilterTest = absl::FunctionRef<Result<bool>(std::size_t shape, rdf::TermView node)>;

  // The output of the expression for a focus node over the data: a set of terms. The searches of
  // the SHACL functions it calls draw on the allowance.
  Result<rdf::HashSet<rdf::Term>> evaluate(rdf::TermView focus, const rdf::Dataset& data,
                                           const Functions& functions, FilterTest filter,
                                           MatchAllowance& allowance) const;

 private:
  Form form_;
};

}  // namespace engine
