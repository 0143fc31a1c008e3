#!/usr/bin/env python3
"""Registry-like SHACL validation workload: a shapes graph, data of a chosen size, expected counts.

Writes into OUTPUT_DIR:
  shapes.ttl         about 20 node shapes and 200 property shapes of SHACL Core: datatype, min and
                     max count, pattern, in, class over a subclass hierarchy, node kind, ranges,
                     lengths, nested sh:node, sh:or, sh:xone, qualified value shapes, closed shapes,
                     language tags, sh:lessThan, sh:disjoint, sh:hasValue and sh:not;
  shapes-sparql.ttl  the same shapes plus about 60 SPARQL-based constraints and three SPARQL-based
                     constraint components;
  data.nt, data.ttl  one graph of about TRIPLES triples in both syntaxes;
  expected.json      the number of validation results each variant must report, per constraint
                     component and per source shape, counted from what the generator made violate.

Every value slot of every entity breaks its constraints with probability SHARE, in one of the ways
its slot knows; each way names exactly the results it causes under the W3C SHACL Recommendation.
Everything is a pure function of the arguments: the entities come in fixed blocks, each with its
own random stream, so the output is the same whatever the number of worker processes.

Usage: validation_workload.py OUTPUT_DIR [--triples N] [--share P] [--seed S]
                              [--formats nt,ttl] [--jobs J]
"""
import argparse
import functools
import json
import multiprocessing
import os
import random
import sys
import time
from collections import Counter
from pathlib import Path

VOC = "http://example.org/registry/voc#"
ID = "http://example.org/registry/id/"
SHAPES = "http://example.org/registry/shapes#"
ONTOLOGY = "http://example.org/registry/shapes"
XSD = "http://www.w3.org/2001/XMLSchema#"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
SH = "http://www.w3.org/ns/shacl#"

# Components whose results exist only in the SPARQL variant.
SPARQL_ONLY = {
    "sh:SPARQLConstraintComponent",
    "voc:StartsWithConstraintComponent",
    "voc:ForbiddenValueConstraintComponent",
    "voc:RequiredPropertyConstraintComponent",
}

# --- terms, each as (N-Triples text, Turtle text) ---------------------------------------------


def lit(text):
    s = f'"{text}"'
    return s, s


def lang(text, tag):
    s = f'"{text}"@{tag}'
    return s, s


def typed(lex, datatype):
    return f'"{lex}"^^<{XSD}{datatype}>', f'"{lex}"^^xsd:{datatype}'


def integer(n):
    return f'"{n}"^^<{XSD}integer>', str(n)


def decimal(text):
    """text always holds a '.', which is what makes it a decimal in Turtle."""
    return f'"{text}"^^<{XSD}decimal>', text


def date(text):
    return typed(text, "date")


def iri(full):
    s = f"<{full}>"
    return s, s


def entity_iri(kind, index):
    return f"<{ID}{kind}/{index}>", f"{kind}:{index}"


def blank(label):
    s = f"_:{label}"
    return s, s


@functools.cache
def voc(name):
    return f"<{VOC}{name}>", f"voc:{name}"


RDF_TYPE = (f"<{RDF}type>", "a")
SUBCLASS = (f"<{RDFS}subClassOf>", "rdfs:subClassOf")
REGISTRY = iri(ID + "registry")

# --- the class hierarchy and the entity mix -----------------------------------------------------

# Concrete kinds: (class local name, superclass or None, entities per block).
KINDS = {
    "organisation": ("Organisation", None, 2),
    "company": ("Company", "Organisation", 4),
    "sme": ("SME", "Company", 3),
    "university": ("University", "Organisation", 3),
    "agency": ("Agency", "Organisation", 2),
    "person": ("Person", None, 10),
    "researcher": ("Researcher", "Person", 10),
    "dataset": ("Dataset", None, 12),
    "distribution": ("Distribution", None, 12),
    "publication": ("Publication", None, 12),
    "journal": ("Journal", None, 2),
    "project": ("Project", None, 5),
    "grant": ("Grant", None, 5),
    "event": ("Event", None, 4),
    "place": ("Place", None, 4),
    "licence": ("Licence", None, 1),
    "service": ("Service", None, 3),
    "software": ("Software", None, 4),
    "repository": ("Repository", None, 2),
}
SUPER = {cls: sup for cls, sup, _ in KINDS.values()}


def superclasses(cls):
    """cls and everything above it."""
    out = []
    while cls:
        out.append(cls)
        cls = SUPER.get(cls)
    return out


@functools.cache
def kinds_of(cls):
    """Concrete kinds whose instances are SHACL instances of cls."""
    return [k for k, (c, _, _) in KINDS.items() if cls in superclasses(c)]


@functools.cache
def foreign_kind(cls):
    """A kind none of whose instances is an instance of cls."""
    return next(k for k, (c, _, _) in KINDS.items() if cls not in superclasses(c))


class Entity:
    """One focus node being written: its triples and the blank nodes it describes."""

    __slots__ = ("kind", "index", "subject", "rng", "blocks", "pos", "groups", "label")

    def __init__(self, kind, index, rng, blocks):
        self.kind, self.index, self.rng, self.blocks = kind, index, rng, blocks
        self.subject = entity_iri(kind, index)
        self.pos = []
        self.groups = [(self.subject, self.pos)]
        self.label = f"{kind[:3]}{index}"

    def add(self, predicate, obj):
        self.pos.append((predicate, obj))

    def describe(self, suffix, pos):
        """A blank node owned by this entity, described by (predicate, object) pairs."""
        node = blank(self.label + suffix)
        self.groups.append((node, pos))
        return node

    def pick(self, cls):
        """A random existing instance of cls (of one of its concrete kinds)."""
        kinds = kinds_of(cls)
        kind = kinds[self.rng.randrange(len(kinds))] if len(kinds) > 1 else kinds[0]
        return entity_iri(kind, self.rng.randrange(self.blocks * KINDS[kind][2]))

    def pick_kind(self, kind):
        return entity_iri(kind, self.rng.randrange(self.blocks * KINDS[kind][2]))


# --- slots: one piece of a shape, with the values it writes and the ways it can break ----------
#
# A slot declares its property shapes as (predicate, [Turtle constraint lines]) and the lines it
# adds to its node shape; its SPARQL variant adds lines to either. Each mode of breaking lists the
# results it causes as (component, predicate of the property shape or None for the node shape).


class Slot:
    sparql_node = ()  # (name, message, SELECT text) of node-level SPARQL constraints
    node_lines = ()
    sparql_node_lines = ()
    modes = {}

    def properties(self):
        return []

    def sparql_properties(self):
        """{predicate: [lines]} added to property shapes in the SPARQL variant."""
        return {}

    def emit(self, e, mode):
        raise NotImplementedError


def results(*pairs):
    return list(pairs)


class Text(Slot):
    """A single plain string, required."""

    def __init__(self, pred, stem):
        self.pred, self.stem = pred, stem
        self.modes = {
            "tagged": results(("sh:DatatypeConstraintComponent", pred)),
            "missing": results(("sh:MinCountConstraintComponent", pred)),
            "twice": results(("sh:MaxCountConstraintComponent", pred)),
        }

    def properties(self):
        return [(self.pred, ["sh:datatype xsd:string", "sh:minCount 1", "sh:maxCount 1"])]

    def emit(self, e, mode):
        p = voc(self.pred)
        text = f"{self.stem} {e.index}"
        if mode == "missing":
            return
        e.add(p, lang(text, "en") if mode == "tagged" else lit(text))
        if mode == "twice":
            e.add(p, lit(text + " (copy)"))


class Code(Slot):
    """An identifier with a fixed shape: prefix, dash, six digits."""

    def __init__(self, pred, prefix):
        self.pred, self.prefix = pred, prefix
        self.modes = {"malformed": results(("sh:PatternConstraintComponent", pred))}

    def properties(self):
        pattern = f"^{self.prefix}-[0-9]{{6}}$"
        return [(self.pred, ["sh:datatype xsd:string", f'sh:pattern "{pattern}"', "sh:maxCount 1"])]

    def emit(self, e, mode):
        n = e.index % 1000000
        text = f"{self.prefix.lower()}-{n}" if mode == "malformed" else f"{self.prefix}-{n:06d}"
        e.add(voc(self.pred), lit(text))


class Choice(Slot):
    def __init__(self, pred, options):
        self.pred, self.options = pred, options
        self.modes = {"unlisted": results(("sh:InConstraintComponent", pred))}

    def properties(self):
        listed = " ".join(f'"{o}"' for o in self.options)
        return [(self.pred, [f"sh:in ( {listed} )", "sh:maxCount 1"])]

    def emit(self, e, mode):
        value = "unknown" if mode == "unlisted" else self.options[e.index % len(self.options)]
        e.add(voc(self.pred), lit(value))


class Link(Slot):
    """A reference to an instance of a class, usually through a subclass."""

    def __init__(self, pred, cls):
        self.pred, self.cls = pred, cls
        self.modes = {"foreign": results(("sh:ClassConstraintComponent", pred))}

    def properties(self):
        return [(self.pred, [f"sh:class voc:{self.cls}", "sh:nodeKind sh:IRI"])]

    def emit(self, e, mode):
        target = e.pick_kind(foreign_kind(self.cls)) if mode == "foreign" else e.pick(self.cls)
        e.add(voc(self.pred), target)


class Kind(Slot):
    def __init__(self, pred, host):
        self.pred, self.host = pred, host
        self.modes = {"literal": results(("sh:NodeKindConstraintComponent", pred))}

    def properties(self):
        return [(self.pred, ["sh:nodeKind sh:IRI", "sh:maxCount 1"])]

    def emit(self, e, mode):
        address = f"https://{self.host}/{e.kind}/{e.index}"
        e.add(voc(self.pred), lit(address) if mode == "literal" else iri(address))


class Int(Slot):
    """An integer in a closed range; an ill-typed lexical form breaks all three constraints (an
    ill-typed literal never compares as true, so both bounds report it too)."""

    def __init__(self, pred, low, high):
        self.pred, self.low, self.high = pred, low, high
        low_c, high_c = "sh:MinInclusiveConstraintComponent", "sh:MaxInclusiveConstraintComponent"
        self.modes = {
            "below": results((low_c, pred)),
            "above": results((high_c, pred)),
            "illtyped": results(("sh:DatatypeConstraintComponent", pred), (low_c, pred),
                                (high_c, pred)),
        }

    def properties(self):
        return [(self.pred, ["sh:datatype xsd:integer", f"sh:minInclusive {self.low}",
                             f"sh:maxInclusive {self.high}", "sh:maxCount 1"])]

    def emit(self, e, mode):
        p = voc(self.pred)
        if mode == "illtyped":
            e.add(p, typed(f"{self.low + 1}x", "integer"))
        elif mode == "below":
            e.add(p, integer(self.low - 1 - e.rng.randrange(10)))
        elif mode == "above":
            e.add(p, integer(self.high + 1 + e.rng.randrange(10)))
        else:
            e.add(p, integer(self.low + e.rng.randrange(self.high - self.low + 1)))


class Amount(Slot):
    """A decimal in an open range; the bounds themselves break it."""

    def __init__(self, pred, high):
        self.pred, self.high = pred, high
        self.modes = {
            "zero": results(("sh:MinExclusiveConstraintComponent", pred)),
            "limit": results(("sh:MaxExclusiveConstraintComponent", pred)),
        }

    def properties(self):
        return [(self.pred, ["sh:datatype xsd:decimal", "sh:minExclusive 0.0",
                             f"sh:maxExclusive {self.high}.0", "sh:maxCount 1"])]

    def emit(self, e, mode):
        if mode == "zero":
            text = "0.0"
        elif mode == "limit":
            text = f"{self.high}.0"
        else:
            text = f"{1 + e.rng.randrange(self.high - 1)}.{e.rng.randrange(100):02d}"
        e.add(voc(self.pred), decimal(text))


class Typed(Slot):
    """A date and nothing else: a value of another datatype, or a date that is no date."""

    def __init__(self, pred):
        self.pred = pred
        self.modes = {
            "other_datatype": results(("sh:DatatypeConstraintComponent", pred)),
            "illformed": results(("sh:DatatypeConstraintComponent", pred)),
        }

    def properties(self):
        return [(self.pred, ["sh:datatype xsd:date", "sh:maxCount 1"])]

    def emit(self, e, mode):
        year = 1950 + e.index % 70
        if mode == "other_datatype":
            value = typed(str(year), "gYear")
        elif mode == "illformed":
            value = date(f"{year}-13-{1 + e.index % 28:02d}")
        else:
            value = date(f"{year}-{1 + e.index % 12:02d}-{1 + e.index % 28:02d}")
        e.add(voc(self.pred), value)


class Since(Slot):
    """A date with a lower bound."""

    def __init__(self, pred):
        self.pred = pred
        self.modes = {"too_early": results(("sh:MinInclusiveConstraintComponent", pred))}

    def properties(self):
        return [(self.pred, ['sh:minInclusive "1800-01-01"^^xsd:date', "sh:maxCount 1"])]

    def emit(self, e, mode):
        year = 1700 + e.index % 99 if mode == "too_early" else 1800 + e.index % 220
        e.add(voc(self.pred), date(f"{year}-{1 + e.index % 12:02d}-15"))


class Length(Slot):
    def __init__(self, pred, low, high):
        self.pred, self.low, self.high = pred, low, high
        self.modes = {
            "short": results(("sh:MinLengthConstraintComponent", pred)),
            "long": results(("sh:MaxLengthConstraintComponent", pred)),
        }

    def properties(self):
        return [(self.pred, ["sh:datatype xsd:string", f"sh:minLength {self.low}",
                             f"sh:maxLength {self.high}"])]

    def emit(self, e, mode):
        if mode == "short":
            text = "x" * (self.low - 1)
        elif mode == "long":
            text = "y" * (self.high + 1)
        else:
            size = self.low + e.rng.randrange(self.high - self.low + 1)
            text = (f"text {e.index} " + "z" * self.high)[:size]
        e.add(voc(self.pred), lit(text))


class Address(Slot):
    """A postal address, checked through a nested node shape that nests the geo position."""

    def __init__(self, pred):
        self.pred = pred
        node = results(("sh:NodeConstraintComponent", pred))
        self.modes = {
            "missing": results(("sh:MinCountConstraintComponent", pred)),
            "no_street": node,
            "bad_postcode": node,
            "bad_country": node,
            "bad_latitude": node,
        }

    def properties(self):
        return [(self.pred, ["sh:node shape:AddressShape", "sh:minCount 1", "sh:maxCount 1"])]

    def emit(self, e, mode):
        if mode == "missing":
            return
        i = e.index
        lat = "95.5" if mode == "bad_latitude" else f"{35 + i % 30}.{i % 97:02d}"
        geo = e.describe("g", [(voc("lat"), decimal(lat)), (voc("long"), decimal(f"{i % 40}.5"))])
        pos = [] if mode == "no_street" else [(voc("street"), lit(f"Main Street {i % 300}"))]
        code = f"{i % 9999}" if mode == "bad_postcode" else f"{10000 + i % 89999}"
        country = "XX" if mode == "bad_country" else ("DE", "FR", "NL", "GB")[i % 4]
        pos += [(voc("postcode"), lit(code)), (voc("country"), lit(country)), (voc("geo"), geo)]
        e.add(voc(self.pred), e.describe("a", pos))


class Issued(Slot):
    """A date or a year: sh:or of two datatypes."""

    def __init__(self, pred):
        self.pred = pred
        self.modes = {"vague": results(("sh:OrConstraintComponent", pred))}

    def properties(self):
        return [(self.pred, ["sh:or ( [ sh:datatype xsd:date ] [ sh:datatype xsd:gYear ] )",
                             "sh:maxCount 1"])]

    def emit(self, e, mode):
        year = 1990 + e.index % 35
        if mode == "vague":
            value = lit(f"around {year}")
        elif e.index % 2:
            value = typed(str(year), "gYear")
        else:
            value = date(f"{year}-06-{1 + e.index % 28:02d}")
        e.add(voc(self.pred), value)


class Contact(Slot):
    """A mailto IRI or a contact point node: sh:or with a nested sh:node."""

    def __init__(self, pred):
        self.pred = pred
        self.modes = {"bare_address": results(("sh:OrConstraintComponent", pred))}

    def properties(self):
        return [(self.pred, ['sh:or ( [ sh:nodeKind sh:IRI ; sh:pattern "^mailto:" ] '
                             "[ sh:node shape:ContactPointShape ] )"])]

    def emit(self, e, mode):
        mailbox = f"desk{e.index}@example.org"
        if mode == "bare_address":
            value = lit(mailbox)
        elif e.index % 3:
            value = iri("mailto:" + mailbox)
        else:
            value = e.describe("c", [(voc("email"), lit(mailbox)),
                                     (voc("telephone"), lit(f"+31 20 {e.index % 10000000:07d}"))])
        e.add(voc(self.pred), value)


class OneOf(Slot):
    """Exactly one of an ISBN and an ISSN: sh:xone on the node shape."""

    modes = {
        "both": results(("sh:XoneConstraintComponent", None)),
        "neither": results(("sh:XoneConstraintComponent", None)),
    }
    node_lines = ("sh:xone ( [ sh:path voc:isbn ; sh:minCount 1 ] "
                  "[ sh:path voc:issn ; sh:minCount 1 ] )",)

    def properties(self):
        return [("isbn", ["sh:datatype xsd:string"]), ("issn", ["sh:datatype xsd:string"])]

    def emit(self, e, mode):
        if mode == "neither":
            return
        isbn, issn = (voc("isbn"), lit(f"978-{e.index:09d}")), (voc("issn"), lit(f"{e.index % 10000:04d}-0000"))
        if mode == "both":
            e.add(*isbn)
            e.add(*issn)
        else:
            e.add(*(isbn if e.index % 2 else issn))


class Contributors(Slot):
    """At least one person and at most two organisations among the contributors."""

    def __init__(self, pred):
        self.pred = pred
        self.persons, self.organisations = pred + "-persons", pred + "-organisations"
        self.modes = {
            "no_person": results(("sh:QualifiedMinCountConstraintComponent", self.persons)),
            "many_organisations": results(("sh:QualifiedMaxCountConstraintComponent",
                                           self.organisations)),
        }

    def properties(self):
        return [
            (self.persons, [f"sh:path voc:{self.pred}",
                            "sh:qualifiedValueShape [ sh:class voc:Person ]",
                            "sh:qualifiedMinCount 1"]),
            (self.organisations, [f"sh:path voc:{self.pred}",
                                  "sh:qualifiedValueShape [ sh:class voc:Organisation ]",
                                  "sh:qualifiedMaxCount 2"]),
        ]

    def emit(self, e, mode):
        p = voc(self.pred)
        if mode != "no_person":
            e.add(p, e.pick("Person"))
        # Organisations of distinct kinds, so that they are distinct nodes at any data size.
        count = {"no_person": 2, "many_organisations": 3}.get(mode, e.index % 3)
        for kind in ("organisation", "university", "agency")[:count]:
            e.add(p, e.pick_kind(kind))


class Labels(Slot):
    """A preferred label and alternative labels that must differ from it."""

    def __init__(self):
        self.modes = {"alt_equals_pref": results(("sh:DisjointConstraintComponent", "altLabel"))}

    def properties(self):
        return [("prefLabel", ["sh:datatype xsd:string", "sh:minCount 1", "sh:maxCount 1"]),
                ("altLabel", ["sh:disjoint voc:prefLabel"])]

    def emit(self, e, mode):
        pref = f"{e.kind.title()} {e.index}"
        e.add(voc("prefLabel"), lit(pref))
        e.add(voc("altLabel"), lit(pref if mode == "alt_equals_pref" else f"{e.kind.upper()}-{e.index}"))


class Titles(Slot):
    """Language-tagged texts: listed languages, one text per language."""

    def __init__(self, pred):
        self.pred = pred
        self.modes = {
            "unlisted_language": results(("sh:LanguageInConstraintComponent", pred)),
            "same_language_twice": results(("sh:UniqueLangConstraintComponent", pred)),
        }

    def properties(self):
        return [(self.pred, ['sh:languageIn ( "en" "de" "fr" )', "sh:uniqueLang true"])]

    def emit(self, e, mode):
        p, i = voc(self.pred), e.index
        e.add(p, lang(f"Title {i}", "es" if mode == "unlisted_language" else "en"))
        if mode == "same_language_twice":
            e.add(p, lang(f"Other title {i}", "en"))
        elif i % 2:
            e.add(p, lang(f"Titel {i}", "de"))


class Period(Slot):
    """A start date before an end date: sh:lessThan."""

    def __init__(self):
        self.modes = {"reversed": results(("sh:LessThanConstraintComponent", "startDate"))}

    def properties(self):
        return [("startDate", ["sh:datatype xsd:date", "sh:lessThan voc:endDate", "sh:maxCount 1"]),
                ("endDate", ["sh:datatype xsd:date", "sh:maxCount 1"])]

    def emit(self, e, mode):
        start, end = 2000 + e.index % 20, 2021 + e.index % 5
        if mode == "reversed":
            start, end = end, start
        e.add(voc("startDate"), date(f"{start}-01-01"))
        e.add(voc("endDate"), date(f"{end}-12-31"))


class Member(Slot):
    """Membership of the registry itself: sh:hasValue."""

    modes = {"absent": results(("sh:HasValueConstraintComponent", "memberOf"))}

    def properties(self):
        return [("memberOf", [f"sh:hasValue <{ID}registry>"])]

    def emit(self, e, mode):
        if mode != "absent":
            e.add(voc("memberOf"), REGISTRY)


class NotWithdrawn(Slot):
    """No instance of voc:Withdrawn: sh:not on the node shape."""

    modes = {"withdrawn": results(("sh:NotConstraintComponent", None))}
    node_lines = ("sh:not [ sh:class voc:Withdrawn ]",)

    def emit(self, e, mode):
        if mode == "withdrawn":
            e.add(RDF_TYPE, iri(VOC + "Withdrawn"))


class Closed(Slot):
    """sh:closed: every predicate but rdf:type must be one of the shape's property paths."""

    modes = {"stray_property": results(("sh:ClosedConstraintComponent", None))}
    node_lines = ("sh:closed true", "sh:ignoredProperties ( rdf:type )")

    def emit(self, e, mode):
        if mode == "stray_property":
            e.add(voc("legacyNote"), lit(f"imported record {e.index}"))


# --- slots whose faults only the SPARQL variant sees; the core variant declares their
# predicates (so that closed shapes accept them) with constraints the faults keep --------------


def sparql_results(pred=None):
    return results(("sh:SPARQLConstraintComponent", pred))


class RecordDates(Slot):
    sparql_node = (("record-dates", "The record is modified before it was created",
                    "SELECT $this ?value WHERE { $this voc:recordCreated ?created ; "
                    "voc:recordModified ?value . FILTER (?value < ?created) }"),)
    modes = {"modified_first": sparql_results()}

    def properties(self):
        return [("recordCreated", ["sh:datatype xsd:date", "sh:maxCount 1"]),
                ("recordModified", ["sh:datatype xsd:date", "sh:maxCount 1"])]

    def emit(self, e, mode):
        created, modified = f"2010-{1 + e.index % 12:02d}-10", f"2020-{1 + e.index % 12:02d}-20"
        if mode == "modified_first":
            created, modified = modified, created
        e.add(voc("recordCreated"), date(created))
        e.add(voc("recordModified"), date(modified))


class SeeAlso(Slot):
    sparql_node = (("see-also", "The linked resource is not described in the registry",
                    "SELECT $this ?value WHERE { $this voc:seeAlso ?value . "
                    "FILTER NOT EXISTS { ?value a ?type } }"),)
    modes = {"dangling": sparql_results()}

    def properties(self):
        return [("seeAlso", ["sh:nodeKind sh:IRI"])]

    def emit(self, e, mode):
        target = iri(f"{ID}missing/{e.index}") if mode == "dangling" else e.pick_kind("dataset")
        e.add(voc("seeAlso"), target)


class Description(Slot):
    sparql_node = (("english-description", "The record has no English description",
                    "SELECT $this WHERE { FILTER NOT EXISTS { $this voc:description ?text . "
                    'FILTER (LANGMATCHES(LANG(?text), "en")) } }'),)
    modes = {"no_english": sparql_results()}

    def properties(self):
        return [("description", ["sh:datatype rdf:langString"])]

    def emit(self, e, mode):
        p = voc("description")
        if mode != "no_english":
            e.add(p, lang(f"Record {e.index} of the registry", "en"))
        if mode == "no_english" or e.index % 3 == 0:
            e.add(p, lang(f"Eintrag {e.index} des Registers", "de"))


class Years(Slot):
    sparql_node = (("years", "The last year lies before the first year",
                    "SELECT $this ?value WHERE { $this voc:firstYear ?first ; voc:lastYear ?value . "
                    "FILTER (?value < ?first) }"),)
    modes = {"backwards": sparql_results()}

    def properties(self):
        return [("firstYear", ["sh:datatype xsd:integer", "sh:maxCount 1"]),
                ("lastYear", ["sh:datatype xsd:integer", "sh:maxCount 1"])]

    def emit(self, e, mode):
        first, last = 1990 + e.index % 20, 2015 + e.index % 10
        if mode == "backwards":
            first, last = last, first
        e.add(voc("firstYear"), integer(first))
        e.add(voc("lastYear"), integer(last))


class Homepage(Slot):
    sparql_node = (("https", "The homepage is not served over HTTPS",
                    "SELECT $this ?value WHERE { $this voc:homepage ?value . "
                    'FILTER (!STRSTARTS(STR(?value), "https://")) }'),)
    modes = {"plain_http": sparql_results()}

    def properties(self):
        return [("homepage", ["sh:nodeKind sh:IRI", "sh:maxCount 1"])]

    def emit(self, e, mode):
        scheme = "http" if mode == "plain_http" else "https"
        e.add(voc("homepage"), iri(f"{scheme}://www.example.org/{e.kind}/{e.index}"))


class Email(Slot):
    sparql_node = (("lower-case-email", "The e-mail address is not in lower case",
                    "SELECT $this ?value WHERE { $this voc:email ?value . "
                    "FILTER (?value != LCASE(?value)) }"),)
    modes = {"upper_case": sparql_results()}

    def properties(self):
        return [("email", ["sh:datatype xsd:string"])]

    def emit(self, e, mode):
        box = f"Office{e.index}@Example.org" if mode == "upper_case" else f"office{e.index}@example.org"
        e.add(voc("email"), lit(box))


class Related(Slot):
    sparql_node = (("not-self-related", "The record is related to itself",
                    "SELECT $this WHERE { $this voc:related $this . }"),)
    modes = {"self": sparql_results()}

    def properties(self):
        return [("related", ["sh:nodeKind sh:IRI"])]

    def emit(self, e, mode):
        other = "event" if e.kind == "place" else "place"
        e.add(voc("related"), e.subject if mode == "self" else e.pick_kind(other))


class Version(Slot):
    """A property-level SPARQL constraint through $PATH."""

    modes = {"spaced": sparql_results("version")}

    def properties(self):
        return [("version", ["sh:datatype xsd:string", "sh:maxCount 1"])]

    def sparql_properties(self):
        return {"version": ["sh:sparql [ sh:prefixes <%s> ; sh:message \"The version contains a space\" ; "
                            "sh:select \"SELECT $this ?value WHERE { $this $PATH ?value . "
                            "FILTER (CONTAINS(?value, ' ')) }\" ]" % ONTOLOGY]}

    def emit(self, e, mode):
        text = f"{e.index % 9}.{e.index % 7}" + (" beta" if mode == "spaced" else f".{e.index % 5}")
        e.add(voc("version"), lit(text))


class Phone(Slot):
    """A property-level SPARQL constraint with REPLACE."""

    modes = {"too_few_digits": sparql_results("phone")}

    def properties(self):
        return [("phone", ["sh:datatype xsd:string"])]

    def sparql_properties(self):
        return {"phone": ["sh:sparql [ sh:prefixes <%s> ; sh:message \"The number has fewer than seven digits\" ; "
                          "sh:select \"SELECT $this ?value WHERE { $this $PATH ?value . "
                          "FILTER (STRLEN(REPLACE(?value, '[^0-9]', '')) < 7) }\" ]" % ONTOLOGY]}

    def emit(self, e, mode):
        text = f"+49 {e.index % 100}" if mode == "too_few_digits" else f"+49 30 {e.index % 10000000:07d}"
        e.add(voc("phone"), lit(text))


class Doi(Slot):
    """A parameter of the ASK-validated component voc:StartsWithConstraintComponent."""

    modes = {"wrong_prefix": results(("voc:StartsWithConstraintComponent", "doi"))}

    def properties(self):
        return [("doi", ["sh:datatype xsd:string", "sh:maxCount 1"])]

    def sparql_properties(self):
        return {"doi": ['voc:startsWith "10."']}

    def emit(self, e, mode):
        e.add(voc("doi"), lit(f"{11 if mode == 'wrong_prefix' else 10}.5555/{e.kind}.{e.index}"))


class Rights(Slot):
    """A parameter of the SELECT-validated component voc:ForbiddenValueConstraintComponent."""

    modes = {"placeholder": results(("voc:ForbiddenValueConstraintComponent", "rights"))}

    def properties(self):
        return [("rights", ["sh:datatype xsd:string"])]

    def sparql_properties(self):
        return {"rights": ['voc:forbiddenValue "unknown"']}

    def emit(self, e, mode):
        e.add(voc("rights"), lit("unknown" if mode == "placeholder" else "CC-BY 4.0"))


class Steward(Slot):
    """A node-level parameter of voc:RequiredPropertyConstraintComponent."""

    modes = {"unstewarded": results(("voc:RequiredPropertyConstraintComponent", None))}
    sparql_node_lines = ("voc:requiredProperty voc:steward",)

    def properties(self):
        return [("steward", ["sh:nodeKind sh:IRI"])]

    def emit(self, e, mode):
        if mode != "unstewarded":
            e.add(voc("steward"), e.pick("Person"))


# --- the shapes ----------------------------------------------------------------------------------

CLASS_SHAPES = {
    "Organisation": [Text("name", "Organisation"), Code("orgId", "ORG"),
                     Choice("status", ("active", "dormant", "dissolved")), Address("address"),
                     Labels(), Kind("logo", "img.example.org"), Member(), RecordDates(), SeeAlso(),
                     Homepage(), NotWithdrawn()],
    "Company": [Code("vatId", "VAT"), Int("employees", 0, 1000000), Since("founded"),
                Link("parentCompany", "Company"), Rights(), Steward(), Email(), Description(),
                Related()],
    "University": [Int("students", 0, 200000), Typed("accredited"), Length("motto", 3, 80),
                   Titles("title"), Text("rector", "Rector"), Description(), Years(), Related()],
    "Agency": [Choice("level", ("federal", "state", "municipal")), Link("parentAgency", "Agency"),
               Text("jurisdiction", "Jurisdiction"), Years(), Email(), Related(), Phone()],
    "Person": [Text("givenName", "Given"), Text("familyName", "Family"), Code("orcid", "ORCID"),
               Typed("birthDate"), Link("affiliation", "Organisation"), Contact("contact"),
               Address("address"), Email(), SeeAlso(), Related(), Phone(), Closed()],
    "Dataset": [Text("title", "Dataset"), Code("datasetId", "DS"),
                Choice("accessRights", ("public", "restricted", "embargoed")),
                Link("publisher", "Organisation"), Contributors("contributor"), Titles("keyword"),
                Issued("issued"), Doi(), Period(), RecordDates(), Description(), SeeAlso(),
                Steward()],
    "Distribution": [Link("distributionOf", "Dataset"),
                     Choice("mediaType", ("text/csv", "application/json", "text/turtle")),
                     Int("byteSize", 0, 1000000000), Kind("accessURL", "files.example.org"),
                     Typed("issuedOn"), Related(), Homepage(), Years(), Version(), Closed()],
    "Publication": [Text("title", "Publication"), Link("author", "Person"),
                    Link("venue", "Journal"), OneOf(), Int("pages", 1, 5000), Doi(),
                    Issued("issued"), Titles("abstract"), RecordDates(), Description(), SeeAlso(),
                    Rights()],
    "Journal": [Text("title", "Journal"), Code("issnL", "ISSN"), Link("publisher", "Organisation"),
                Choice("frequency", ("weekly", "monthly", "quarterly")),
                Length("abbreviation", 2, 20), Amount("impactFactor", 100), Homepage(), Email(),
                Related(), Closed()],
    "Project": [Text("title", "Project"), Code("projectCode", "PRJ"), Period(),
                Link("coordinator", "Organisation"), Contributors("contributor"),
                Amount("budget", 100000000), RecordDates(), Years(), Description(), Steward()],
    "Grant": [Code("grantNumber", "GR"), Amount("amount", 10000000), Link("funder", "Agency"),
              Link("funds", "Project"), Typed("awarded"), Choice("currency", ("EUR", "USD", "GBP")),
              SeeAlso(), Email(), Related(), Rights(), Closed()],
    "Event": [Text("name", "Event"), Period(), Link("location", "Place"), Int("attendees", 1, 100000),
              Titles("title"), Contact("contact"), Description(), Homepage(), Related(),
              NotWithdrawn()],
    "Place": [Text("name", "Place"), Address("address"),
              Choice("placeType", ("city", "campus", "venue")), Code("geonamesId", "GN"), Labels(),
              SeeAlso(), Related(), RecordDates(), Closed()],
    "Licence": [Text("name", "Licence"), Kind("legalCode", "licences.example.org"),
                Choice("licenceFamily", ("permissive", "copyleft", "proprietary")),
                Length("summary", 10, 500), Homepage(), Description(), Related(), Version(),
                Closed()],
    "Service": [Text("name", "Service"), Kind("endpointURL", "api.example.org"),
                Link("provider", "Organisation"), Choice("serviceType", ("sparql", "rest", "oai")),
                Int("uptime", 0, 100), Contact("contact"), Homepage(), Email(), SeeAlso(), Phone(),
                Steward(), NotWithdrawn()],
    "Software": [Text("name", "Software"), Code("softwareId", "SW"),
                 Link("developer", "Organisation"), Link("licence", "Licence"), Version(), Doi(),
                 Issued("issued"), Typed("lastRelease"), Years(), Homepage(), Related(), Rights()],
    "Repository": [Text("name", "Repository"), Link("host", "Organisation"),
                   Choice("repositoryType", ("institutional", "disciplinary", "general")),
                   Int("records", 0, 1000000000), Contributors("contributor"), RecordDates(),
                   SeeAlso(), Description(), Phone(), Member()],
}

# Untargeted node shapes, reached only through sh:node.
NESTED_SHAPES = {
    "AddressShape": [("street", ["sh:datatype xsd:string", "sh:minCount 1"]),
                     ("postcode", ['sh:pattern "^[0-9]{5}$"', "sh:maxCount 1"]),
                     ("country", ['sh:in ( "DE" "FR" "NL" "GB" )']),
                     ("geo", ["sh:node shape:GeoShape", "sh:maxCount 1"])],
    "GeoShape": [("lat", ["sh:datatype xsd:decimal", "sh:minInclusive -90.0",
                          "sh:maxInclusive 90.0"]),
                 ("long", ["sh:datatype xsd:decimal", "sh:minInclusive -180.0",
                           "sh:maxInclusive 180.0"])],
    "ContactPointShape": [("email", ["sh:minCount 1", 'sh:pattern "^[^@ ]+@[^@ ]+$"']),
                          ("telephone", ["sh:datatype xsd:string"])],
}

COMPONENTS = f"""
voc:StartsWithConstraintComponent a sh:ConstraintComponent ;
    sh:parameter [ sh:path voc:startsWith ; sh:datatype xsd:string ] ;
    sh:validator voc:StartsWithValidator .
voc:StartsWithValidator a sh:SPARQLAskValidator ;
    sh:message "The value does not start with {{$startsWith}}" ;
    sh:prefixes <{ONTOLOGY}> ;
    sh:ask "ASK {{ FILTER (STRSTARTS(STR($value), $startsWith)) }}" .
voc:ForbiddenValueConstraintComponent a sh:ConstraintComponent ;
    sh:parameter [ sh:path voc:forbiddenValue ] ;
    sh:propertyValidator [
        a sh:SPARQLSelectValidator ;
        sh:message "The value {{$forbiddenValue}} is a placeholder" ;
        sh:prefixes <{ONTOLOGY}> ;
        sh:select "SELECT $this ?value WHERE {{ $this $PATH ?value . FILTER (?value = $forbiddenValue) }}"
    ] .
voc:RequiredPropertyConstraintComponent a sh:ConstraintComponent ;
    sh:parameter [ sh:path voc:requiredProperty ; sh:nodeKind sh:IRI ] ;
    sh:nodeValidator [
        a sh:SPARQLSelectValidator ;
        sh:message "The record has no value for {{$requiredProperty}}" ;
        sh:prefixes <{ONTOLOGY}> ;
        sh:select "SELECT $this WHERE {{ FILTER NOT EXISTS {{ $this $requiredProperty ?any }} }}"
    ] .
"""


def shape_iri(cls):
    return f"shape:{cls}Shape"


def property_shape_iri(owner, pred):
    return f"shape:{owner}-{pred}"


def write_shapes(sparql):
    """The shapes graph as Turtle, with or without the SPARQL-based constraints."""
    out = [f"@prefix sh: <{SH}> .", f"@prefix rdf: <{RDF}> .", f"@prefix rdfs: <{RDFS}> .",
           f"@prefix xsd: <{XSD}> .", f"@prefix owl: <http://www.w3.org/2002/07/owl#> .",
           f"@prefix voc: <{VOC}> .", f"@prefix shape: <{SHAPES}> .", ""]
    if sparql:
        out += [f"<{ONTOLOGY}> a owl:Ontology ;",
                f'    sh:declare [ sh:prefix "voc" ; sh:namespace "{VOC}"^^xsd:anyURI ] .',
                COMPONENTS]
    for cls, slots in CLASS_SHAPES.items():
        out += node_shape(cls, f"sh:targetClass voc:{cls}", slots, sparql)
    for name, props in NESTED_SHAPES.items():
        lines = [f"{property_shape_iri(name[:-5], p)} a sh:PropertyShape ; sh:path voc:{p} ; "
                 + " ; ".join(body) + " ." for p, body in props]
        refs = ", ".join(property_shape_iri(name[:-5], p) for p, _ in props)
        out += [f"shape:{name} a sh:NodeShape ;", f"    sh:property {refs} .", *lines, ""]
    return "\n".join(out) + "\n"


def node_shape(cls, target, slots, sparql):
    node = [target]
    props = []
    for slot in slots:
        node += slot.node_lines
        extra = slot.sparql_properties() if sparql else {}
        if sparql:
            node += slot.sparql_node_lines
            for name, message, query in slot.sparql_node:
                node.append(f'sh:sparql [ sh:prefixes <{ONTOLOGY}> ; sh:message "{message}" ; '
                            f'sh:select """{query}""" ]')
        for pred, body in slot.properties():
            path = [] if any(b.startswith("sh:path") for b in body) else [f"sh:path voc:{pred}"]
            props.append((property_shape_iri(cls, pred), path + body + extra.get(pred, [])))
    node.append("sh:property " + ", ".join(name for name, _ in props))
    lines = [f"{shape_iri(cls)} a sh:NodeShape ;"] + [f"    {x} ;" for x in node[:-1]]
    lines.append(f"    {node[-1]} .")
    for name, body in props:
        lines.append(f"{name} a sh:PropertyShape ;\n    " + " ;\n    ".join(body) + " .")
    return lines + [""]


def shape_statistics():
    node_shapes = len(CLASS_SHAPES) + len(NESTED_SHAPES)
    properties = sum(len(s.properties()) for slots in CLASS_SHAPES.values() for s in slots)
    properties += sum(len(p) for p in NESTED_SHAPES.values())
    sparql = sum(len(s.sparql_node) + sum("sh:sparql" in line for lines in
                                          s.sparql_properties().values() for line in lines)
                 for slots in CLASS_SHAPES.values() for s in slots)
    uses = Counter(type(s).__name__ for slots in CLASS_SHAPES.values() for s in slots
                   if isinstance(s, (Doi, Rights, Steward)))
    return {"node_shapes": node_shapes, "property_shapes": properties,
            "sparql_constraints": sparql, "component_uses": dict(uses)}


# --- data ----------------------------------------------------------------------------------------

def kind_slots():
    """Per kind: [(owner class, slot)] over its class and every superclass with a shape."""
    table = {}
    for kind, (cls, _, _) in KINDS.items():
        owned = [(owner, slot) for owner in reversed(superclasses(cls))
                 for slot in CLASS_SHAPES.get(owner, [])]
        preds = [p for _, s in owned for p, _ in s.properties()]
        assert len(preds) == len(set(preds)), f"{kind} has a predicate twice"
        table[kind] = owned
    return table


KIND_SLOTS = kind_slots()
PREFIXES = {"xsd": XSD, "rdfs": RDFS, "voc": VOC, **{k: f"{ID}{k}/" for k in KINDS}}


def header():
    """Triples that every data graph starts with: the subclass hierarchy."""
    groups = []
    for cls, sup, _ in KINDS.values():
        if sup:
            groups.append((voc(cls), [(SUBCLASS, voc(sup))]))
    return groups


def render(groups, nt, ttl):
    """Appends N-Triples and Turtle text of (subject, [(predicate, object)]) groups; returns the
    number of triples."""
    count = 0
    for (s_nt, s_ttl), pos in groups:
        if not pos:
            continue
        count += len(pos)
        if nt is not None:
            nt.extend(f"{s_nt} {p[0]} {o[0]} .\n" for p, o in pos)
        if ttl is not None:
            ttl.append(s_ttl + " " + " ;\n    ".join(f"{p[1]} {o[1]}" for p, o in pos) + " .\n")
    return count


def block(args):
    """One block of entities: (N-Triples text, Turtle text, triples,
    {(component, source shape, fault): n})."""
    seed, number, blocks, share, formats = args
    rng = random.Random(f"{seed}:{number}")
    nt = [] if "nt" in formats else None
    ttl = [] if "ttl" in formats else None
    counts = Counter()
    triples = 0
    for kind, (cls, _, per_block) in KINDS.items():
        slots = KIND_SLOTS[kind]
        for j in range(per_block):
            e = Entity(kind, number * per_block + j, rng, blocks)
            e.add(RDF_TYPE, iri(VOC + cls))
            for owner, slot in slots:
                mode = None
                if rng.random() < share:
                    names = list(slot.modes)
                    mode = names[rng.randrange(len(names))]
                    fault = f"{type(slot).__name__}.{mode}"
                    for component, pred in slot.modes[mode]:
                        source = shape_iri(owner) if pred is None else property_shape_iri(owner, pred)
                        counts[(component, source, fault)] += 1
                slot.emit(e, mode)
            triples += render(e.groups, nt, ttl)
    return ("".join(nt) if nt is not None else "", "".join(ttl) if ttl is not None else "",
            triples, counts)


def triples_per_block(seed):
    return block((seed, 0, 1, 0.0, ()))[2]


def expected_counts(counts):
    """{variant: {"total", "by_component", "by_shape", "faults"}} from
    {(component, source shape, fault): n}; "faults" names, per "shape component" key, the kinds of
    fault behind its count, so that a difference can be traced to what was made to break."""
    out = {}
    for variant in ("core", "sparql"):
        by_component, by_shape, faults = Counter(), Counter(), {}
        for (component, shape, fault), n in sorted(counts.items()):
            if variant == "core" and component in SPARQL_ONLY:
                continue
            by_component[component] += n
            by_shape[f"{shape} {component}"] += n
            faults.setdefault(f"{shape} {component}", {})[fault] = n
        out[variant] = {"total": sum(by_component.values()),
                        "by_component": dict(sorted(by_component.items())),
                        "by_shape": dict(sorted(by_shape.items())), "faults": faults}
    return out


def generate(out_dir, triples=100_000, share=0.01, seed=1, formats=("nt", "ttl"), jobs=None):
    """Writes the workload into out_dir and returns the summary that expected.json holds."""
    out_dir = Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    (out_dir / "shapes.ttl").write_text(write_shapes(False), encoding="utf-8")
    (out_dir / "shapes-sparql.ttl").write_text(write_shapes(True), encoding="utf-8")
    blocks = max(1, round(triples / triples_per_block(seed)))
    tasks = [(seed, b, blocks, share, tuple(formats)) for b in range(blocks)]
    files = {f: open(out_dir / f"data.{f}", "w", encoding="utf-8") for f in formats}
    head_nt, head_ttl = [], []
    total = render(header(), head_nt, head_ttl)
    if "ttl" in files:
        files["ttl"].write("".join(f"@prefix {p}: <{ns}> .\n" for p, ns in PREFIXES.items()) + "\n")
        files["ttl"].write("".join(head_ttl))
    if "nt" in files:
        files["nt"].write("".join(head_nt))
    counts = Counter()
    jobs = jobs or min(8, os.cpu_count() or 1)
    with multiprocessing.Pool(jobs) if jobs > 1 and blocks > 8 else _Serial() as pool:
        for nt, ttl, n, c in pool.imap(block, tasks, chunksize=4):
            total += n
            counts.update(c)
            if "nt" in files:
                files["nt"].write(nt)
            if "ttl" in files:
                files["ttl"].write(ttl)
    for f in files.values():
        f.close()
    summary = {"arguments": {"triples": triples, "share": share, "seed": seed},
               "triples": total, "blocks": blocks,
               "entities": {k: blocks * v[2] for k, v in KINDS.items()},
               "shapes": shape_statistics(), **expected_counts(counts)}
    (out_dir / "expected.json").write_text(json.dumps(summary, indent=1) + "\n", encoding="utf-8")
    return summary


class _Serial:
    """Pool stand-in for small runs: the same tasks in order in this process."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False

    def imap(self, function, tasks, chunksize=1):
        return map(function, tasks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out_dir")
    parser.add_argument("--triples", type=int, default=100_000)
    parser.add_argument("--share", type=float, default=0.01,
                        help="probability that a value slot of an entity is broken")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--formats", default="nt,ttl")
    parser.add_argument("--jobs", type=int, default=None)
    args = parser.parse_args()
    start = time.perf_counter()
    summary = generate(args.out_dir, args.triples, args.share, args.seed,
                       [f for f in args.formats.split(",") if f], args.jobs)
    seconds = time.perf_counter() - start
    print(f"wrote {summary['triples']} triples ({', '.join(args.formats.split(','))}) to "
          f"{args.out_dir} in {seconds:.1f} s; expected results: core "
          f"{summary['core']['total']}, sparql {summary['sparql']['total']}", file=sys.stderr)


if __name__ == "__main__":
    main()
