#include "rdf/ntriples_writer.hpp"

#include <cstdio>

namespace rdf {
namespace {

void append_uchar(std::string& out, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", c);
  out += buf;
}

void write_iri(std::string& out, std::string_view iri) {
  out += '<';
  for (char ch : iri) {
    auto c = static_cast<unsigned char>(ch);
    // Characters IRIREF cannot hold are written as escapes so the output always reads back.
    if (c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' ||
        c == '^' || c == '`' || c == '\\') {
      append_uchar(out, c);
    } else {
      out += ch;
    }
  }
  out += '>';
}

void write_string(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_uchar(out, c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace

void write_term(std::string& out, TermView term) {
  switch (term.kind) {
    case TermKind::Iri:
      write_iri(out, term.value);
      return;
    case TermKind::BlankNode:
      out += "_:";
      out += term.value;
      return;
    case TermKind::Literal:
      write_string(out, term.value);
      // A language tag takes precedence over a datatype; a literal with neither is written as a
      // bare quoted string.
      if (!term.language.empty()) {
        out += '@';
        out += term.language;
      } else if (!term.datatype.empty()) {
        out += "^^";
        write_iri(out, term.datatype);
      }
      return;
  }
}

std::string to_ntriples(TermView term) {
  std::string out;
  write_term(out, term);
  return out;
}

void write_quad(std::string& out, const QuadView& quad) {
  write_term(out, quad.subject);
  out += ' ';
  write_term(out, quad.predicate);
  out += ' ';
  write_term(out, quad.object);
  if (quad.graph) {
    out += ' ';
    write_term(out, *quad.graph);
  }
  out += " .\n";
}

}  // namespace rdf
