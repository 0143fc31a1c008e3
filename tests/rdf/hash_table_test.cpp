// The hash tables under memory running out at each allocation in turn: every run ends in
// std::bad_alloc or the full result, and a table that saw an insertion fail still holds exactly
// what was inserted before it, whole, and is destroyed cleanly (the sanitizers watch the rest).
#include "rdf/hash_table.hpp"

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <gtest/gtest.h>

#include "allocation_shortage.hpp"

namespace rdf {
namespace {

// Long enough that every copy allocates.
std::string text(int i) {
  return "http://example.org/a/long/enough/name/" + std::to_string(i);
}

constexpr int kCount = 300;

using Texts = HashSet<std::string>;
using Lists = HashMap<std::string, std::vector<int>>;
using Names = HashMap<int, std::string>;
using Model = std::set<std::string>;

// What a table holds, as texts.
Model contents(const Texts& table) {
  return Model(table.begin(), table.end());
}
std::string entry(const std::string& key, const std::vector<int>& list) {
  return key + ":" + (list.empty() ? "" : std::to_string(list.front()));
}
Model contents(const Lists& table) {
  Model out;
  for (const auto& [key, list] : table) out.insert(entry(key, list));
  return out;
}
std::string entry(int key, const std::string& name) {
  return std::to_string(key) + "=" + name;
}
Model contents(const Names& table) {
  Model out;
  for (const auto& [key, name] : table) out.insert(entry(key, name));
  return out;
}

const std::string& key_of(const std::string& element) {
  return element;
}
const std::string& key_of(const std::pair<const std::string, std::vector<int>>& element) {
  return element.first;
}
int key_of(const std::pair<const int, std::string>& element) {
  return element.first;
}

// A workload is a list of steps, each done to the table and, once it has completed, to a model
// of what the table should hold; the table outlives the run, so that its state after a failure
// can be compared with the model of the steps that completed.
template <typename Table>
struct Step {
  std::function<void(Table&)> on_table;
  std::function<void(Model&)> on_model;
};
template <typename Table>
struct Workload {
  const char* name;
  std::vector<Step<Table>> steps;
};

template <typename Table, typename OnTable, typename OnModel>
Workload<Table> each_of(const char* name, OnTable on_table, OnModel on_model) {
  Workload<Table> workload{name, {}};
  for (int i = 0; i < kCount; ++i) {
    workload.steps.push_back(
        {[=](Table& t) { on_table(t, i); }, [=](Model& m) { on_model(m, i); }});
  }
  return workload;
}

void add_text(Model& model, int i) {
  model.insert(text(i));
}

std::vector<Workload<Texts>> text_workloads() {
  std::vector<Workload<Texts>> workloads = {
      each_of<Texts>(
          "insert copies",
          [](Texts& t, int i) {
            const std::string value = text(i);
            t.insert(value);
            t.insert(value);  // a duplicate changes nothing
          },
          add_text),
      each_of<Texts>(
          "insert moved values", [](Texts& t, int i) { t.insert(text(i)); }, add_text),
      each_of<Texts>(
          "emplace from views",
          [](Texts& t, int i) {
            const std::string value = text(i);
            t.emplace(std::string_view(value));
          },
          add_text),
  };
  // Erasures and a clear leave room that the table does not count; refilling must still work.
  Workload<Texts> churn = each_of<Texts>(
      "erase, clear and refill", [](Texts& t, int i) { t.insert(text(i)); }, add_text);
  for (int i = 0; i < kCount; i += 2) {
    churn.steps.push_back(
        {[i](Texts& t) { t.erase(text(i)); }, [i](Model& m) { m.erase(text(i)); }});
  }
  churn.steps.push_back({[](Texts& t) { t.clear(); }, [](Model& m) { m.clear(); }});
  for (int i = 0; i < 2 * kCount; ++i) {
    churn.steps.push_back(
        {[i](Texts& t) { t.insert(text(i)); }, [i](Model& m) { add_text(m, i); }});
  }
  workloads.push_back(churn);
  workloads.push_back({"copy, then assign the copy",
                       {{[](Texts& t) {
                           Texts source;
                           for (int i = 0; i < kCount; ++i) source.insert(text(i));
                           const Texts copy(source);
                           t = copy;
                         },
                         [](Model& m) {
                           for (int i = 0; i < kCount; ++i) add_text(m, i);
                         }}}});
  Workload<Texts> reserved = each_of<Texts>(
      "reserve, then fill", [](Texts& t, int i) { t.insert(text(i)); }, add_text);
  reserved.steps.insert(reserved.steps.begin(),
                        {[](Texts& t) { t.reserve(kCount); }, [](Model&) {}});
  workloads.push_back(reserved);
  return workloads;
}

std::vector<Workload<Lists>> list_workloads() {
  return {
      each_of<Lists>(
          "operator[] with copied keys",
          [](Lists& t, int i) {
            const std::string key = text(i);
            t[key];
          },
          [](Model& m, int i) { m.insert(entry(text(i), {})); }),
      each_of<Lists>(
          "try_emplace of built lists",
          [](Lists& t, int i) { t.try_emplace(text(i), std::vector<int>{i}); },
          [](Model& m, int i) { m.insert(entry(text(i), {i})); }),
  };
}

std::vector<Workload<Names>> name_workloads() {
  Workload<Names> assigned = each_of<Names>(
      "insert_or_assign, new keys then old ones",
      [](Names& t, int i) { t.insert_or_assign(i, text(i)); },
      [](Model& m, int i) { m.insert(entry(i, text(i))); });
  for (int i = 0; i < kCount; ++i) {
    assigned.steps.push_back({[i](Names& t) { t.insert_or_assign(i, text(-i)); },
                              [i](Model& m) {
                                m.erase(entry(i, text(i)));
                                m.insert(entry(i, text(-i)));
                              }});
  }
  return {
      each_of<Names>(
          "try_emplace building the value",
          [](Names& t, int i) {
            const std::string name = text(i);
            t.try_emplace(i, name.c_str());
          },
          [](Model& m, int i) { m.insert(entry(i, text(i))); }),
      assigned,
  };
}

template <typename Table>
void check_under_every_shortage(const Workload<Table>& workload) {
  SCOPED_TRACE(workload.name);
  auto run = [&](Table& table, std::size_t& done) {
    for (; done < workload.steps.size(); ++done) workload.steps[done].on_table(table);
  };
  const long needed = testing::allocations_made_by([&] {
    Table table;
    std::size_t done = 0;
    run(table, done);
  });
  long failures = 0;
  for (long allowed = 0; allowed <= needed; ++allowed) {
    Table table;
    std::size_t done = 0;
    if (testing::runs_out_of_memory(allowed, [&] { run(table, done); })) ++failures;
    Model model;
    for (std::size_t i = 0; i < done; ++i) workload.steps[i].on_model(model);
    // A step that failed left the table as it was before it.
    ASSERT_EQ(std::distance(table.begin(), table.end()), static_cast<long>(table.size()))
        << "after " << allowed << " allocations";
    ASSERT_EQ(contents(table), model) << "after " << allowed << " allocations";
    for (const auto& element : table) ASSERT_TRUE(table.contains(key_of(element)));
  }
  EXPECT_GT(failures, 0);
}

TEST(HashTablesUnderMemoryShortage, SetsKeepWhatWasInsertedBeforeTheFailure) {
  for (const auto& workload : text_workloads()) check_under_every_shortage(workload);
}

TEST(HashTablesUnderMemoryShortage, MapsKeepWhatWasInsertedBeforeTheFailure) {
  for (const auto& workload : list_workloads()) check_under_every_shortage(workload);
  for (const auto& workload : name_workloads()) check_under_every_shortage(workload);
}

// Growth made ahead must keep to abseil's own pace, or every table would take more memory: the
// same capacity under insertions alone (though never below 7), and at most abseil's next step
// under erasures, whose room is partly out of sight.
TEST(HashTables, GrowAsAbseilsOwnTablesGrow) {
  for (int n : {1, 6, 7, 8, 15, 16, 100, 1000, 12345}) {
    HashSet<int> guarded;
    absl::flat_hash_set<int> plain;
    for (int i = 0; i < n; ++i) {
      guarded.insert(i);
      plain.insert(i);
    }
    EXPECT_EQ(guarded.capacity(), std::max<std::size_t>(plain.capacity(), 7)) << n << " elements";
  }

  HashSet<int> guarded;
  absl::flat_hash_set<int> plain;
  std::set<int> model;
  std::mt19937 random(7);
  for (int step = 0; step < 300000; ++step) {
    const int value = static_cast<int>(random() % (step < 150000 ? 50000 : 2000));
    if (random() % 3 == 0) {
      guarded.erase(value);
      plain.erase(value);
      model.erase(value);
    } else {
      guarded.insert(value);
      plain.insert(value);
      model.insert(value);
    }
    if (step % 100000 == 99999) {
      guarded.clear();
      plain.clear();
      model.clear();
    }
    ASSERT_LE(guarded.capacity(), std::max<std::size_t>(2 * plain.capacity() + 1, 7))
        << "step " << step;
  }
  EXPECT_EQ(std::set<int>(guarded.begin(), guarded.end()), model);
}

}  // namespace
}  // namespace rdf
