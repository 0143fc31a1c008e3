#!/usr/bin/env python3
"""Writes the same graph of about one million triples as N-Triples, Turtle, RDF/XML and JSON-LD.

The graph looks like everyday knowledge-graph data: people and organisations with types, names,
language-tagged labels, integers, dates, links between entities, and a blank-node address each.
Usage: generate_parse_data.py OUTPUT_DIR [TRIPLES]
"""
import random
import sys
from pathlib import Path

EX = "http://example.org/data/"
VOC = "http://example.org/vocab#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
XSD = "http://www.w3.org/2001/XMLSchema#"
FIRST = ["Ada", "Grace", "Alan", "Edsger", "Barbara", "Donald", "Frances", "John", "Lynn", "Tim"]
LAST = ["Lovelace", "Hopper", "Turing", "Dijkstra", "Liskov", "Knuth", "Allen", "Backus", "Conway"]


def entity_statements(i, rng, entities):
    """(subject, predicate, object) triples in a small term language: ('iri', text),
    ('blank', label), ('lit', text, datatype or None, language or None)."""
    s = ("iri", f"{EX}person/{i}")
    name = f"{rng.choice(FIRST)} {rng.choice(LAST)}"
    address = ("blank", f"addr{i}")
    yield s, ("iri", RDF_TYPE), ("iri", VOC + ("Person" if i % 5 else "Organisation"))
    yield s, ("iri", VOC + "name"), ("lit", name, None, None)
    yield s, ("iri", VOC + "label"), ("lit", f"{name} (no. {i})", None, "en")
    yield s, ("iri", VOC + "age"), ("lit", str(18 + i % 70), XSD + "integer", None)
    yield s, ("iri", VOC + "born"), ("lit", f"19{i % 90 + 10}-0{i % 9 + 1}-1{i % 9}", XSD + "date", None)
    yield s, ("iri", VOC + "knows"), ("iri", f"{EX}person/{rng.randrange(entities)}")
    yield s, ("iri", VOC + "worksFor"), ("iri", f"{EX}person/{rng.randrange(entities) // 5 * 5}")
    yield s, ("iri", VOC + "address"), address
    yield address, ("iri", VOC + "city"), ("lit", f"City {i % 1000}", None, None)
    yield address, ("iri", VOC + "postcode"), ("lit", f"{10000 + i % 90000}", None, None)


def nt_term(t):
    if t[0] == "iri":
        return f"<{t[1]}>"
    if t[0] == "blank":
        return f"_:{t[1]}"
    text = '"' + t[1].replace("\\", "\\\\").replace('"', '\\"') + '"'
    if t[3]:
        return f"{text}@{t[3]}"
    return f"{text}^^<{t[2]}>" if t[2] else text


def ttl_term(t):
    if t[0] == "iri":
        for prefix, ns in (("person", EX + "person/"), ("voc", VOC)):
            local = t[1][len(ns):]
            if t[1].startswith(ns) and "/" not in local:
                return f"{prefix}:{local}"
        if t[1] == RDF_TYPE:
            return "a"
        return f"<{t[1]}>"
    if t[0] == "lit" and t[2] and t[2].startswith(XSD):
        if t[2] == XSD + "integer":
            return t[1]
        return nt_term(t[:2] + (None, None)) + "^^xsd:" + t[2][len(XSD):]
    return nt_term(t)


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")


def rdfxml_property(p, o):
    """One property element; predicates split into a namespace declared on the root."""
    for prefix, ns in (("voc", VOC), ("rdf", RDF_TYPE[: RDF_TYPE.index("#") + 1])):
        if p[1].startswith(ns):
            name = f"{prefix}:{p[1][len(ns):]}"
    if o[0] == "iri":
        return f'<{name} rdf:resource="{xml_text(o[1])}"/>'
    if o[0] == "blank":
        return f'<{name} rdf:nodeID="{o[1]}"/>'
    attributes = f' xml:lang="{o[3]}"' if o[3] else f' rdf:datatype="{o[2]}"' if o[2] else ""
    return f"<{name}{attributes}>{xml_text(o[1])}</{name}>"


def jsonld_value(o):
    if o[0] == "iri":
        return {"@id": o[1]}
    if o[0] == "blank":
        return {"@id": "_:" + o[1]}
    if o[3]:
        return {"@value": o[1], "@language": o[3]}
    return {"@value": o[1], "@type": o[2]} if o[2] else o[1]


def write_grouped(path, rng, entities, head, write_subject, tail):
    with open(path, "w", encoding="utf-8") as out:
        out.write(head)
        for i in range(entities):
            groups = {}
            for s, p, o in entity_statements(i, rng, entities):
                groups.setdefault(s, []).append((p, o))
            for s, pos in groups.items():
                write_subject(out, s, pos, i == entities - 1 and s[0] == "blank")
        out.write(tail)


def write_rdfxml(path, rng, entities):
    head = (f'<?xml version="1.0" encoding="utf-8"?>\n<rdf:RDF xmlns:rdf="{RDF_TYPE[:-4]}" '
            f'xmlns:voc="{VOC}">\n')

    def subject(out, s, pos, last):
        about = f'rdf:about="{xml_text(s[1])}"' if s[0] == "iri" else f'rdf:nodeID="{s[1]}"'
        body = "".join(rdfxml_property(p, o) for p, o in pos)
        out.write(f"<rdf:Description {about}>{body}</rdf:Description>\n")

    write_grouped(path, rng, entities, head, subject, "</rdf:RDF>\n")


def write_jsonld(path, rng, entities):
    import json

    def subject(out, s, pos, last):
        node = {"@id": s[1] if s[0] == "iri" else "_:" + s[1]}
        for p, o in pos:
            if p[1] == RDF_TYPE:
                node.setdefault("@type", []).append(o[1])
            else:
                node.setdefault(p[1], []).append(jsonld_value(o))
        out.write(json.dumps(node, ensure_ascii=False) + ("\n" if last else ",\n"))

    write_grouped(path, rng, entities, '{"@graph": [\n', subject, "]}\n")


def main():
    out = Path(sys.argv[1])
    triples = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    entities = triples // 10
    out.mkdir(parents=True, exist_ok=True)
    rng_nt, rng_ttl = random.Random(7), random.Random(7)
    with open(out / "data.nt", "w", encoding="utf-8") as nt:
        for i in range(entities):
            for s, p, o in entity_statements(i, rng_nt, entities):
                nt.write(f"{nt_term(s)} {nt_term(p)} {nt_term(o)} .\n")
    with open(out / "data.ttl", "w", encoding="utf-8") as ttl:
        ttl.write(f"@prefix person: <{EX}person/> .\n@prefix voc: <{VOC}> .\n")
        ttl.write(f"@prefix xsd: <{XSD}> .\n\n")
        for i in range(entities):
            groups = {}
            for s, p, o in entity_statements(i, rng_ttl, entities):
                groups.setdefault(s, []).append((p, o))
            for s, pos in groups.items():
                body = " ;\n    ".join(f"{ttl_term(p)} {ttl_term(o)}" for p, o in pos)
                ttl.write(f"{ttl_term(s)} {body} .\n")
    write_rdfxml(out / "data.rdf", random.Random(7), entities)
    write_jsonld(out / "data.jsonld", random.Random(7), entities)
    print(f"wrote {entities * 10} triples to {out}/data.nt, data.ttl, data.rdf and data.jsonld")


if __name__ == "__main__":
    main()
