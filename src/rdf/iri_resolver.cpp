#include "rdf/iri_resolver.hpp"
#include "rdf/try.hpp"

namespace rdf {

namespace {

// A segment that is exactly "." or "..": merging a reference with a base path that holds one
// would remove it, which resolving in place does not do.
bool has_exact_dot_segment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

std::size_t offset_in(std::string_view text, std::string_view part) {
  return static_cast<std::size_t>(part.data() - text.data());
}

constexpr std::string_view kDotPrefix = "/.";

}  // namespace

std::expected<void, std::string> IriResolver::set_base(std::string_view base) {
  VB_TRY(parse_iri(base));
  base_.assign(base);
  adopt(parse_iri(base_).value());
  return {};
}

void IriResolver::adopt(const IriParts& parts) {
  has_base_ = true;
  layout_.scheme_end = parts.scheme.size();
  layout_.has_authority = parts.has_authority;
  layout_.path_begin = offset_in(base_, parts.path);
  layout_.path_end = layout_.path_begin + parts.path.size();
  layout_.has_query = parts.has_query;
  layout_.query_end =
      parts.has_query ? offset_in(base_, parts.query) + parts.query.size() : layout_.path_end;
  set_path_flags();
}

void IriResolver::set_path_flags() {
  std::string_view path =
      std::string_view(base_).substr(layout_.path_begin, layout_.path_end - layout_.path_begin);
  path_behind_dot_ = !layout_.has_authority && path.starts_with("/.//");
  if (path_behind_dot_) path.remove_prefix(kDotPrefix.size());
  path_without_dot_segments_ = !has_exact_dot_segment(path);
}

// The base's fragment is never read when resolving, so it is left out.
IriParts IriResolver::parts() const {
  const std::string_view text = base_;
  IriParts parts;
  parts.scheme = text.substr(0, layout_.scheme_end);
  parts.has_authority = layout_.has_authority;
  if (layout_.has_authority) {
    const std::size_t begin = layout_.scheme_end + 3;
    parts.authority = text.substr(begin, layout_.path_begin - begin);
  }
  parts.path = text.substr(layout_.path_begin, layout_.path_end - layout_.path_begin);
  parts.has_query = layout_.has_query;
  if (layout_.has_query) {
    parts.query = text.substr(layout_.path_end + 1, layout_.query_end - layout_.path_end - 1);
  }
  return parts;
}

std::expected<std::string_view, std::string> IriResolver::resolve(std::string_view reference,
                                                                  std::string& scratch) const {
  auto parts = VB_TRY(parse_iri_reference(reference));
  if (parts.is_absolute()) return reference;
  if (!has_base_)
    return std::unexpected("No base IRI to resolve the relative IRI <" + std::string(reference) +
                           "> against");
  scratch.clear();
  resolve_iri(this->parts(), parts, scratch);
  return std::string_view(scratch);
}

// Each case below is the one of RFC 3986 section 5.2.2 for the reference, written over base_:
// what the result shares with the base stays where it is, and only the reference's own text is
// appended.
std::expected<void, std::string> IriResolver::rebase(std::string_view reference) {
  const IriParts ref = VB_TRY(parse_iri_reference(reference));
  if (ref.is_absolute()) return set_base(reference);
  if (!has_base_)
    return std::unexpected("No base IRI to resolve the relative IRI <" + std::string(reference) +
                           "> against");
  if (ref.has_authority || (!ref.path.empty() && ref.path.front() == '/')) {
    if (ref.has_authority) {
      base_.resize(layout_.scheme_end + 1);
      base_ += "//";
      base_.append(ref.authority);
      layout_.has_authority = true;
    } else {
      base_.resize(layout_.path_begin);
    }
    layout_.path_begin = base_.size();
    path_behind_dot_ = false;
    merge_in_place(ref.path, false);
  } else if (ref.path.empty()) {
    base_.resize(ref.has_query ? layout_.path_end : layout_.query_end);
  } else if (path_without_dot_segments_) {
    merge_in_place(ref.path, true);
  } else {
    // Once only after a base with dot segments was set: the result has none.
    std::string resolved;
    resolve_iri(parts(), ref, resolved);
    return set_base(resolved);
  }
  append_query_and_fragment(ref);
  return {};
}

// The reference path without dot segments, appended after what the base path keeps: all but
// its last segment when merging, nothing otherwise (path_begin then ends base_).
void IriResolver::merge_in_place(std::string_view reference_path, bool merge) {
  const std::size_t floor = layout_.path_begin + (path_behind_dot_ ? kDotPrefix.size() : 0);
  std::string input;
  if (merge) {
    const std::string_view path =
        std::string_view(base_).substr(layout_.path_begin, layout_.path_end - layout_.path_begin);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) {
      base_.resize(layout_.path_begin + slash);
      input += '/';
    } else {
      base_.resize(layout_.path_begin);
      if (layout_.has_authority) input += '/';
    }
  }
  input += reference_path;
  remove_dot_segments(input, base_, floor);
  // A path left starting with "//" where no authority precedes it keeps "/." in front, so that
  // it does not read back as an authority.
  const bool starts_with_two_slashes = base_.compare(floor, 2, "//") == 0;
  if (!layout_.has_authority && starts_with_two_slashes != path_behind_dot_) {
    if (path_behind_dot_) {
      base_.erase(layout_.path_begin, kDotPrefix.size());
    } else {
      base_.insert(layout_.path_begin, kDotPrefix);
    }
    path_behind_dot_ = starts_with_two_slashes;
  }
  layout_.path_end = base_.size();
  layout_.has_query = false;
  layout_.query_end = layout_.path_end;
  path_without_dot_segments_ = true;
}

void IriResolver::append_query_and_fragment(const IriParts& reference) {
  if (reference.has_query) {
    base_ += '?';
    base_.append(reference.query);
    layout_.has_query = true;
    layout_.query_end = base_.size();
  }
  if (reference.has_fragment) {
    base_ += '#';
    base_.append(reference.fragment);
  }
}

}  // namespace rdf
