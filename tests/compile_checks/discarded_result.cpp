// Must fail to compile under -Werror=unused-result: each call below drops a result that may hold
// an error. The build runs it as a test that expects the compiler's nodiscard diagnostic.
#include "engine/error.hpp"
#include "rdf/jsonld/error.hpp"

engine::Result<int> engine_step();
rdf::jsonld::Status jsonld_step();

void drops_results() {
  engine_step();
  jsonld_step();
}
