// The focus nodes of one shape, evaluated on several threads. Each thread has its own copy of
// the run's data bindings and its own evaluation state, and takes pieces of the focus list in
// turn; the pieces' results and warnings are then joined in focus order, so the outcome is the
// one a single thread gives.
#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/compile/compiled_shapes.hpp"
#include "engine/execute/run_data.hpp"

namespace engine {

namespace {

// Fewer focus nodes than this are evaluated on the calling thread: starting threads and copying
// the run's bindings would cost more than they save.
constexpr std::size_t kMinFocusNodes = 2048;
// Pieces are small enough that threads finish close together, large enough to be cheap to hand out.
constexpr std::size_t kMinPieceSize = 256;
constexpr std::size_t kPiecesPerThread = 8;

// What the evaluation of a shape can reach through the shapes it refers to.
struct Reach {
  bool adds_terms = false;  // node expressions intern the nodes they compute into the data
  bool sparql = false;
  bool sparql_with_shapes_graph = false;
};

Reach reach_of(const std::vector<Shape>& shapes, std::size_t start) {
  Reach reach;
  std::vector<bool> seen(shapes.size(), false);
  std::vector<std::size_t> pending{start};
  seen[start] = true;
  const auto visit = [&](std::size_t shape) {
    if (!seen[shape]) {
      seen[shape] = true;
      pending.push_back(shape);
    }
  };
  while (!pending.empty()) {
    const Shape& shape = shapes[pending.back()];
    pending.pop_back();
    if (shape.deactivated) continue;
    for (std::size_t property : shape.properties) visit(property);
    for (const Constraint& constraint : shape.constraints) {
      std::visit(
          [&](const auto& form) {
            using Form = std::decay_t<decltype(form)>;
            if constexpr (std::is_same_v<Form, Constraint::Expression>) {
              reach.adds_terms = true;
            } else if constexpr (std::is_same_v<Form, Constraint::Sparql>) {
              reach.sparql = true;
              reach.sparql_with_shapes_graph =
                  reach.sparql_with_shapes_graph || form.constraint->uses_shapes_graph;
            } else if constexpr (std::is_same_v<Form, Constraint::Logical>) {
              for (std::size_t shape : form.shapes) visit(shape);
            } else if constexpr (std::is_same_v<Form, Constraint::Node>) {
              visit(form.shape);
            } else if constexpr (std::is_same_v<Form, Constraint::Qualified>) {
              visit(form.shape);
              for (std::size_t sibling : form.siblings) visit(sibling);
            }
          },
          constraint.form);
    }
  }
  return reach;
}

// The threads the process lends to validations beyond their callers' own: one fewer than the
// machine's processors, shared by every run at once, so that many callers validating together
// do not multiply the threads.
class ThreadBudget {
 public:
  static ThreadBudget& instance() {
    static ThreadBudget budget;
    return budget;
  }
  std::size_t take(std::size_t wanted) {
    std::size_t spare = spare_.load();
    std::size_t taken = 0;
    do {
      taken = std::min(spare, wanted);
    } while (taken > 0 && !spare_.compare_exchange_weak(spare, spare - taken));
    return taken;
  }
  void give_back(std::size_t count) { spare_ += count; }

 private:
  ThreadBudget() {
    const unsigned processors = std::thread::hardware_concurrency();
    spare_ = processors > 1 ? processors - 1 : 0;
  }
  std::atomic<std::size_t> spare_;
};

struct Piece {
  std::vector<Violation> results;
  std::vector<std::string> warnings;
  std::optional<Error> error;
};

}  // namespace

Result<void> CompiledShapes::evaluate_focus_nodes(std::size_t index,
                                                  std::span<const rdf::TermId> focus, RunData& run,
                                                  std::vector<Violation>& out,
                                                  Evaluation& evaluation) const {
  if (focus.size() < kMinFocusNodes || evaluation.depth() != 0) {
    return evaluate_batch(index, focus, run, out, evaluation);
  }
  const Reach reach = reach_of(shapes_, index);
  if (reach.adds_terms) return evaluate_batch(index, focus, run, out, evaluation);

  ThreadBudget& budget = ThreadBudget::instance();
  const std::size_t wanted = std::min<std::size_t>(focus.size() / kMinPieceSize, 64) - 1;
  const std::size_t lent = budget.take(wanted);
  if (lent == 0) return evaluate_batch(index, focus, run, out, evaluation);
  struct Return {
    ThreadBudget& budget;
    std::size_t count;
    ~Return() { budget.give_back(count); }
  } give_back{budget, lent};

  // Everything the threads share is settled before they start: the batch hint, the SPARQL state
  // of the run (with the data and the shapes graph built once), and a copy of the bindings each.
  const std::optional<BatchHint> hint = batch_hint(index, focus, run, evaluation);
  if (reach.sparql) run.sparql(reach.sparql_with_shapes_graph);
  std::vector<RunData> copies(lent, run);

  const std::size_t threads = lent + 1;
  const std::size_t piece_size =
      std::max(kMinPieceSize, focus.size() / (threads * kPiecesPerThread) + 1);
  std::vector<Piece> pieces((focus.size() + piece_size - 1) / piece_size);
  std::atomic<std::size_t> next{0};
  // The first piece known to end in an error: the pieces after it need not run.
  std::atomic<std::size_t> first_error{pieces.size()};

  const auto work = [&](RunData& data) {
    Evaluation mine(evaluation.max_depth());
    for (std::size_t p = next++; p < pieces.size() && p < first_error.load(); p = next++) {
      Piece& piece = pieces[p];
      const std::span<const rdf::TermId> nodes =
          focus.subspan(p * piece_size, std::min(piece_size, focus.size() - p * piece_size));
      auto evaluated = mine.with_batch(hint, [&]() -> Result<void> {
        for (rdf::TermId node : nodes) {
          if (auto one = evaluate_inner(index, node, data, piece.results, mine); !one) return one;
        }
        return {};
      });
      piece.warnings = std::move(mine.warnings());
      mine.warnings().clear();
      if (!evaluated) {
        piece.error = std::move(evaluated.error());
        std::size_t known = first_error.load();
        while (p < known && !first_error.compare_exchange_weak(known, p)) {
        }
      }
    }
  };

  // A thread's exception (an allocation failure) is carried to the caller once every thread has
  // ended; a thread that cannot be started leaves its share to the others.
  std::vector<std::exception_ptr> failures(threads);
  std::vector<std::thread> started;
  started.reserve(lent);
  for (std::size_t t = 0; t < lent; ++t) {
    try {
      started.emplace_back([&, t] {
        try {
          work(copies[t]);
        } catch (...) {
          failures[t + 1] = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  try {
    work(run);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& thread : started) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }

  for (Piece& piece : pieces) {
    if (piece.error) return fail(std::move(*piece.error));
    std::ranges::move(piece.results, std::back_inserter(out));
    std::ranges::move(piece.warnings, std::back_inserter(evaluation.warnings()));
  }
  return {};
}

}  // namespace engine
