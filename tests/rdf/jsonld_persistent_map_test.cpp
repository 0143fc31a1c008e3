#include <cstddef>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_shortage.hpp"
#include "rdf/jsonld/persistent_map.hpp"

namespace rdf::jsonld {
namespace {

// Hashes that agree in their low `shared_bits` bits and differ in a few high bits, so that keys
// meet at every level of the trie, and some keys share their whole hash.
template <int shared_bits>
struct CrowdedHash {
  std::size_t operator()(const std::string& key) const {
    const std::size_t spread = std::hash<std::string>()(key) % 7;
    return spread << shared_bits;
  }
};

using Model = std::map<std::string, int>;

template <typename Map>
Model contents(const Map& map) {
  Model seen;
  map.for_each([&](const std::string& key, int value) {
    EXPECT_TRUE(seen.emplace(key, value).second) << key << " visited twice";
  });
  EXPECT_EQ(seen.size(), map.size());
  return seen;
}

template <typename Map>
void expect_holds(const Map& map, const Model& model, int keys) {
  EXPECT_EQ(contents(map), model);
  for (int k = 0; k < keys; ++k) {
    const std::string key = "k" + std::to_string(k);
    const int* found = map.find(key);
    auto expected = model.find(key);
    if (expected == model.end()) {
      EXPECT_EQ(found, nullptr) << key;
    } else {
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(*found, expected->second) << key;
    }
  }
}

// Random insertions and removals on a family of copies, each copy changed on its own, checked
// against a std::map per copy: a change to one copy never shows in another.
template <typename Map>
void run_copies_against_models(unsigned seed) {
  constexpr int kKeys = 300;
  std::mt19937 random(seed);
  std::vector<Map> maps(1);
  std::vector<Model> models(1);
  for (int step = 0; step < 6000; ++step) {
    const std::size_t which = random() % maps.size();
    const std::string key = "k" + std::to_string(random() % kKeys);
    switch (random() % 10) {
      case 0:
        if (maps.size() < 12) {
          maps.push_back(maps[which]);
          models.push_back(models[which]);
        }
        break;
      case 1:
      case 2:
      case 3: {
        const std::size_t allocated = maps[which].erase(key);
        if (models[which].erase(key) == 0) {
          EXPECT_EQ(allocated, 0u);
        }
        break;
      }
      default: {
        const int value = static_cast<int>(random() % 1000);
        EXPECT_GT(maps[which].insert_or_assign(key, value), 0u);
        models[which][key] = value;
      }
    }
  }
  for (std::size_t i = 0; i < maps.size(); ++i) expect_holds(maps[i], models[i], kKeys);
}

TEST(PersistentMap, CopiesChangeIndependentlyAndAgreeWithAnOrderedMap) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    run_copies_against_models<PersistentMap<std::string, int>>(seed);
    // Keys that agree on all but the last level's bits, and keys whose whole hashes agree.
    run_copies_against_models<PersistentMap<std::string, int, CrowdedHash<60>>>(seed);
    run_copies_against_models<PersistentMap<std::string, int, CrowdedHash<0>>>(seed);
  }
}

// A pointer from find() stays valid while the map and its value live, whatever other keys do;
// and the map's first copy keeps its values while the other changes them.
TEST(PersistentMap, ValuesStayWhereTheyAreWhileOtherKeysChange) {
  PersistentMap<std::string, int, CrowdedHash<5>> map;
  map.insert_or_assign("kept", 7);
  const int* kept = map.find("kept");
  PersistentMap<std::string, int, CrowdedHash<5>> copy = map;
  for (int k = 0; k < 500; ++k) copy.insert_or_assign("k" + std::to_string(k), k);
  for (int k = 0; k < 500; k += 2) copy.erase("k" + std::to_string(k));
  copy.insert_or_assign("kept", 8);
  EXPECT_EQ(map.find("kept"), kept);
  EXPECT_EQ(*kept, 7);
  EXPECT_EQ(*copy.find("kept"), 8);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(copy.size(), 251u);
}

// Memory running out at each allocation of a series of changes in turn: the map keeps the
// contents of the changes made before, and the copy it shares its nodes with keeps its own.
template <typename Map>
void run_out_of_memory_at_each_allocation() {
  struct Change {
    std::string key;
    std::optional<int> value;  // nullopt: erase
  };
  std::vector<Change> changes;
  for (int k = 150; k < 260; ++k) changes.push_back({"k" + std::to_string(k), -k});
  for (int k = 0; k < 50; ++k) changes.push_back({"k" + std::to_string(k), std::nullopt});
  const auto apply = [](const Change& change, auto& map) {
    if (change.value) {
      map.insert_or_assign(change.key, *change.value);
    } else {
      map.erase(change.key);
    }
  };
  Map original;
  Model model;
  for (int k = 0; k < 200; ++k) {
    original.insert_or_assign("k" + std::to_string(k), k);
    model["k" + std::to_string(k)] = k;
  }
  Map sample = original;
  const long needed = testing::allocations_made_by([&] {
    for (const Change& change : changes) apply(change, sample);
  });
  ASSERT_GT(needed, 100);
  for (long allowed = 0; allowed < needed; ++allowed) {
    Map copy = original;
    std::size_t done = 0;
    ASSERT_TRUE(testing::runs_out_of_memory(allowed,
                                            [&] {
                                              for (; done < changes.size(); ++done)
                                                apply(changes[done], copy);
                                            }))
        << "after " << allowed << " allocations";
    Model expected = model;
    for (std::size_t i = 0; i < done; ++i) {
      if (changes[i].value) {
        expected[changes[i].key] = *changes[i].value;
      } else {
        expected.erase(changes[i].key);
      }
    }
    expect_holds(copy, expected, 260);
    expect_holds(original, model, 260);
  }
}

TEST(PersistentMap, AChangeThatRunsOutOfMemoryLeavesTheContentsAsTheyWere) {
  run_out_of_memory_at_each_allocation<PersistentMap<std::string, int>>();
  run_out_of_memory_at_each_allocation<PersistentMap<std::string, int, CrowdedHash<10>>>();
}

}  // namespace
}  // namespace rdf::jsonld
