#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/jsonld/error.hpp"
#include "rdf/jsonld/heap.hpp"
#include "rdf/jsonld/json_value.hpp"
#include "rdf/jsonld/string_pool.hpp"

namespace rdf::jsonld {

// Fetches the document behind a context IRI, or nothing when it cannot be had. The reader gives
// none, so every remote context fails to load.
using DocumentLoader = std::function<std::optional<std::string>(std::string_view iri)>;

// What one read of a document works in. Every text the algorithms pass around is a view into the
// document or into this workspace, valid until the read ends.
class Workspace {
 public:
  Workspace(std::string_view document, DocumentLoader loader);

  // The JSON of the document and of the contexts it loads, until release_json().
  Heap& json() { return json_; }
  // Frees the JSON once nothing views it any more.
  void release_json();
  // Decoded strings and the texts of `strings()`: kept until the read ends.
  Heap& texts() { return texts_; }
  StringPool& strings() { return strings_; }
  // The text of `head` followed by `tail`, kept in strings().
  std::string_view join(std::string_view head, std::string_view tail);

  // A number no other context of the read has.
  std::uint64_t new_context_serial() { return ++context_serials_; }

  // The JSON of the document behind a context IRI, fetched and parsed once a read.
  Outcome<Value> load(std::string_view iri);

  // Context processing may add to the kept strings (the IRIs of its term definitions) at most
  // in proportion to the document: a context whose terms build on one another can otherwise
  // spell out text quadratic in its own length. Each processing of a local context is bracketed
  // by enter_context() and leave_context().
  void enter_context() noexcept;
  void leave_context() noexcept;
  // Fails once the processings so far have passed the limit.
  Status check_context_growth() const;

 private:
  std::size_t context_growth() const;

  std::size_t document_size_;
  Heap json_;
  Heap texts_;
  StringPool strings_{texts_};
  DocumentLoader loader_;
  std::map<std::string, Value, std::less<>> loaded_;
  std::vector<std::unique_ptr<std::string>> loaded_texts_;  // the text loaded values view
  std::string joined_;
  std::uint64_t context_serials_ = 0;
  std::size_t context_depth_ = 0;
  std::size_t context_start_ = 0;
  std::size_t context_bytes_ = 0;  // added by the processings already ended
};

}  // namespace rdf::jsonld
