#!/usr/bin/env python3
"""Hostile-size benchmark: inputs whose cost used to grow faster than their size, at 1x, 4x and 16x
(or at n and 4n).

- xml-literal: an RDF/XML rdf:parseType="Literal" element declaring and using N namespaces, with
  N children that each use one of them (1x is 6 MB).
- sameas-chain: OWL RL inference over an owl:sameAs chain of N nodes; the output is the N x N
  clique, so the scales are of the output: N = 500, 1,000 and 2,000 (the last is the 150 KB
  input the scales are taken from).
- minus: SELECT ... MINUS over N typed nodes of which every other one is marked (1x is 16,000
  nodes), next to the same query written with FILTER NOT EXISTS.
- jsonld-values, jsonld-types: one JSON-LD node with N numbers as the values of one property, or
  N types (1x is 40,000).
- jsonld-node-contexts: N JSON-LD nodes each with a one-term context of its own, under a
  top-level context of N / 2 terms (1x is 5,000 nodes): each node's context was a copy of the
  whole active context.
- jsonld-term-chain: a JSON-LD context of N terms each defined through the one before as a
  prefix (t_i = "t_{i-1}:x/"), whose IRIs grow to N^2 bytes (1x is 20,000 terms, 0.44 MB); reading
  it ends in the context amplification limit, and the row shows the process's peak memory.
- bgp-plan: a SELECT whose basic graph pattern is a chain of N triple patterns, over empty data,
  so that all the time goes into ordering its joins (N = 20,000 and 80,000).
- turtle-base-chain: Turtle of N relative @base directives, each resolved against the one before
  (N = 20,000 and 80,000; the last base is 6N bytes long).
- transitive-chain: OWL RL inference over an owl:TransitiveProperty chain of N links; the output
  is its closure of N^2/2 triples (N = 500 and 2,000).
- regex-rows: SELECT with a REGEX FILTER over N rows of 21 characters, each search backtracking
  millions of steps while staying under what one place may take (N = 1,000 and 4,000); the
  query ends in "match limit exceeded" once the call's allowance of steps is spent, after the
  same number of rows whatever N.

Validation inputs, at N and 4N:
- equals-disjoint: one focus node with N values of ex:p, the same N of ex:q and N others of ex:r,
  under sh:equals ex:q and sh:disjoint ex:r.
- use-shapes: N node shapes, every one named in use_shapes.
- component-parameters: a SPARQL-based constraint component with N parameters, one value each,
  applied by one shape (compilation timed too).
- shape-dag: N levels of shapes, each reaching the next twice (sh:node and sh:and), one focus
  node: 2^N evaluations unless each shape is evaluated once for it.
- function-arguments: a SHACL function called by a node expression with three path arguments of
  N values each: N^3 calls, whose arguments need not all be held at once (see the peak memory).
- report-blank-chain: a chain of N blank nodes, each a failing focus node whose report result
  copies the rest of the chain (timed to the error of the report's bound, where it applies).

Each run is a process of its own, stopped after --timeout seconds. Prints seconds per run, the
time per unit of output, which stays flat where the work is linear, and the peak memory.

--divide K divides every size by K, to see the growth of a build too slow for the full sizes.

Usage: hostile_sizes_bench.py [--module-path build/release/python] [--timeout 600]
       [--only xml-literal,sameas-chain,minus,jsonld-values,jsonld-types,jsonld-node-contexts,
               jsonld-term-chain,bgp-plan,turtle-base-chain,transitive-chain,regex-rows,
               equals-disjoint,use-shapes,component-parameters,shape-dag,function-arguments,
               report-blank-chain]
       [--divide 1]
"""
import argparse
import json
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
EX = "http://example.org/"

XML_LITERAL = """
n = {n}
decls = "".join(f' xmlns:p{{i}}="http://e/{{i}}#"' for i in range(n))
attrs = "".join(f' p{{i}}:a="v"' for i in range(n))
kids = "".join(f'<p{{i}}:k/>' for i in range(n))
text = ('<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:e="http://e/">'
        '<rdf:Description rdf:about="http://e/s"><e:p rdf:parseType="Literal">'
        f'<e:x{{decls}}{{attrs}}>{{kids}}</e:x></e:p></rdf:Description></rdf:RDF>')
size = len(text)
start = time.perf_counter()
out, _ = _native.parse_rdf(text, "xml", None)
"""

SAMEAS_CHAIN = """
n = {n}
text = "".join(f"<http://e/x{{i}}> <http://www.w3.org/2002/07/owl#sameAs> <http://e/x{{i + 1}}> .\\n"
               for i in range(n - 1))
size = len(text)
start = time.perf_counter()
out = _native.infer(text, "nt", "owlrl")
"""

MINUS = """
n = {n}
text = "".join(f"<http://e/n{{i}}> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://e/Node> .\\n"
               for i in range(n))
text += "".join(f'<http://e/n{{i}}> <http://e/mark> "m" .\\n' for i in range(0, n, 2))
size = len(text)
query = "SELECT ?n WHERE {{ ?n a <http://e/Node> {form} }}"
start = time.perf_counter()
out = _native.query(text, "nt", query)
"""

JSONLD_VALUES = """
n = {n}
text = '{{"@id": "http://e/s", "http://e/p": [' + ", ".join(str(i) for i in range(n)) + ']}}'
size = len(text)
start = time.perf_counter()
out, _ = _native.parse_rdf(text, "jsonld", None)
"""

JSONLD_TYPES = """
n = {n}
text = '{{"@id": "http://e/s", "@type": [' + ", ".join(f'"http://e/T{{i}}"' for i in range(n)) + ']}}'
size = len(text)
start = time.perf_counter()
out, _ = _native.parse_rdf(text, "jsonld", None)
"""

JSONLD_NODE_CONTEXTS = """
n = {n}
context = {{f"t{{i}}": f"http://e/t{{i}}" for i in range(n // 2)}}
graph = [{{"@context": {{"x": "http://e/x"}}, "@id": f"http://e/n{{j}}", "x": "v", "t1": "w"}}
         for j in range(n)]
text = json.dumps({{"@context": context, "@graph": graph}})
size = len(text)
start = time.perf_counter()
out, _ = _native.parse_rdf(text, "jsonld", None)
"""

JSONLD_TERM_CHAIN = """
n = {n}
terms = ['"t0": "http://e/"'] + [f'"t{{i}}": "t{{i - 1}}:x/"' for i in range(1, n)]
text = '{{"@context": {{' + ", ".join(terms) + '}}, "@id": "http://e/s", "t5:x": "v"}}'
size = len(text)
start = time.perf_counter()
try:
    out, _ = _native.parse_rdf(text, "jsonld", None)
except ValueError as error:
    out = str(error)
"""

BGP_PLAN = """
n = {n}
body = " ".join(f"?v{{i}} <http://e/p> ?v{{i + 1}} ." for i in range(n))
query = "SELECT * WHERE {{ " + body + " }}"
size = len(query)
start = time.perf_counter()
out = _native.query("", "nt", query)
"""

TURTLE_BASE_CHAIN = """
n = {n}
text = "@base <http://e/> .\\n" + "".join(f"@base <d{{i}}/> .\\n" for i in range(n))
text += "<s> <p> <o> .\\n"
size = len(text)
start = time.perf_counter()
out, _ = _native.parse_rdf(text, "ttl", None)
"""

TRANSITIVE_CHAIN = """
n = {n}
text = ("<http://e/p> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> "
        "<http://www.w3.org/2002/07/owl#TransitiveProperty> .\\n")
text += "".join(f"<http://e/x{{i}}> <http://e/p> <http://e/x{{i + 1}}> .\\n" for i in range(n))
size = len(text)
start = time.perf_counter()
out = _native.infer(text, "nt", "owlrl")
"""

REGEX_ROWS = """
n = {n}
text = "".join(f'<http://e/s{{i}}> <http://e/v> "{{"a" * 20}}!" .\\n' for i in range(n))
query = 'SELECT ?s WHERE {{ ?s <http://e/v> ?v FILTER(REGEX(?v, "^(a|a)+$")) }}'
size = len(text)
start = time.perf_counter()
try:
    out = _native.query(text, "nt", query)
except RuntimeError as error:
    out = str(error)
"""

# The validation inputs: what `start` leaves out (compilation, mostly) is said with each row.
VALIDATE = """
def validate(compiled, text, use_shapes=(), depth=50):
    return compiled.validate(text, "nt", None, False, 10, depth, False, False, False, False, [],
                             list(use_shapes), [])[2]
SH = "@prefix sh: <http://www.w3.org/ns/shacl#> .\\n"
"""

EQUALS_DISJOINT = VALIDATE + """
n = {n}
text = "".join(f'<http://e/f> <http://e/p> "{{i}}" .\\n<http://e/f> <http://e/q> "{{i}}" .\\n'
               f'<http://e/f> <http://e/r> "r{{i}}" .\\n' for i in range(n))
size = len(text)
compiled = _native.CompiledShapes(SH + "<http://e/S> sh:targetNode <http://e/f> ; sh:property [ "
    "sh:path <http://e/p> ; sh:equals <http://e/q> ; sh:disjoint <http://e/r> ] .",
    "ttl", None, False, False, [])
start = time.perf_counter()
out = validate(compiled, text)
"""

USE_SHAPES = VALIDATE + """
n = {n}
shapes = SH + "".join(f"<http://e/S{{i}}> a sh:NodeShape ; sh:targetNode <http://e/f{{i}}> ; "
                      "sh:nodeKind sh:IRI .\\n" for i in range(n))
size = len(shapes)
compiled = _native.CompiledShapes(shapes, "ttl", None, False, False, [])
start = time.perf_counter()
out = validate(compiled, "", [f"http://e/S{{i}}" for i in range(n)])
"""

# Compilation is timed too: that is where the parameters' values are lowered.
COMPONENT_PARAMETERS = VALIDATE + """
n = {n}
shapes = SH + ("<http://e/C> a sh:ConstraintComponent ; sh:parameter "
               + ", ".join(f"[ sh:path <http://e/p{{i}}> ]" for i in range(n))
               + ' ; sh:validator [ a sh:SPARQLAskValidator ; '
               + 'sh:ask "ASK {{ FILTER (?p0 != ?value) }}" ] .\\n'
               + "<http://e/S> sh:targetNode <http://e/f> ; "
               + " ; ".join(f"<http://e/p{{i}}> {{i}}" for i in range(n)) + " .\\n")
size = len(shapes)
start = time.perf_counter()
compiled = _native.CompiledShapes(shapes, "ttl", None, False, False, [])
out = validate(compiled, "")
"""

SHAPE_DAG = VALIDATE + """
n = {n}
shapes = SH + "<http://e/L0> sh:targetNode <http://e/f> .\\n" + "".join(
    f"<http://e/L{{k}}> sh:node <http://e/L{{k + 1}}> ; sh:and ( <http://e/L{{k + 1}}> ) .\\n"
    for k in range(n)) + f"<http://e/L{{n}}> sh:nodeKind sh:IRI .\\n"
size = len(shapes)
compiled = _native.CompiledShapes(shapes, "ttl", None, False, False, [])
start = time.perf_counter()
out = validate(compiled, "", depth=10 * n)
"""

FUNCTION_ARGUMENTS = VALIDATE + """
n = {n}
text = "".join(f'<http://e/f> <http://e/{{p}}> "{{i}}" .\\n' for p in "pqr" for i in range(n))
size = len(text)
compiled = _native.CompiledShapes(SH + (
    "<http://e/fn> a sh:SPARQLFunction ; sh:parameter [ sh:path <http://e/a> ; sh:order 0 ], "
    "[ sh:path <http://e/b> ; sh:order 1 ], [ sh:path <http://e/c> ; sh:order 2 ] ; "
    'sh:ask "ASK {{ FILTER (BOUND(?a) && BOUND(?b) && BOUND(?c)) }}" .\\n'
    "<http://e/S> sh:targetNode <http://e/f> ; sh:expression [ <http://e/fn> ( "
    "[ sh:path <http://e/p> ] [ sh:path <http://e/q> ] [ sh:path <http://e/r> ] ) ] ."),
    "ttl", None, True, False, [])
start = time.perf_counter()
out = validate(compiled, text)
"""

REPORT_BLANK_CHAIN = VALIDATE + """
n = {n}
text = "".join(f"_:b{{i}} <http://e/next> _:b{{i + 1}} .\\n" for i in range(n))
size = len(text)
compiled = _native.CompiledShapes(SH + "<http://e/S> sh:targetSubjectsOf <http://e/next> ; "
    "sh:property [ sh:path <http://e/next> ; sh:nodeKind sh:IRI ] .", "ttl", None, False, False, [])
start = time.perf_counter()
try:
    out = validate(compiled, text)
except RuntimeError as error:  # the bound on the report's copies
    out = str(error)
"""

MINUS_FORMS = {
    "minus": "MINUS { ?n <http://e/mark> ?m }",
    "not-exists": "FILTER NOT EXISTS { ?n <http://e/mark> ?m }",
}

CASES = {
    "xml-literal": [(XML_LITERAL, 113_000 * k, "namespaces") for k in (1, 4, 16)],
    "sameas-chain": [(SAMEAS_CHAIN, n, "nodes") for n in (500, 1000, 2000)],
    "minus": [(MINUS, 16_000 * k, "nodes") for k in (1, 4, 16)],
    "jsonld-values": [(JSONLD_VALUES, 40_000 * k, "values") for k in (1, 4)],
    "jsonld-types": [(JSONLD_TYPES, 40_000 * k, "types") for k in (1, 4)],
    "jsonld-node-contexts": [(JSONLD_NODE_CONTEXTS, 5_000 * k, "nodes") for k in (1, 4)],
    "jsonld-term-chain": [(JSONLD_TERM_CHAIN, 20_000 * k, "terms") for k in (1, 4)],
    "bgp-plan": [(BGP_PLAN, n, "triples") for n in (20_000, 80_000)],
    "turtle-base-chain": [(TURTLE_BASE_CHAIN, n, "bases") for n in (20_000, 80_000)],
    "transitive-chain": [(TRANSITIVE_CHAIN, n, "links") for n in (500, 2_000)],
    "regex-rows": [(REGEX_ROWS, n, "rows") for n in (1_000, 4_000)],
    "equals-disjoint": [(EQUALS_DISJOINT, 80_000 * k, "values") for k in (1, 4)],
    "use-shapes": [(USE_SHAPES, 10_000 * k, "shapes") for k in (1, 4)],
    "component-parameters": [(COMPONENT_PARAMETERS, 3_200 * k, "params") for k in (1, 4)],
    "shape-dag": [(SHAPE_DAG, 20 * k, "levels") for k in (1, 4)],
    "function-arguments": [(FUNCTION_ARGUMENTS, 50 * k, "values") for k in (1, 4)],
    "report-blank-chain": [(REPORT_BLANK_CHAIN, 1_000 * k, "nodes") for k in (1, 4)],
}


def run(module_path, body, timeout):
    program = (f"import sys, time, json, resource\nsys.path.insert(0, {str(module_path)!r})\n"
               "from vexilo_brakka import _native\n" + body +
               "print(json.dumps({'seconds': time.perf_counter() - start, 'size': size,"
               " 'output': len(out),"
               " 'peak': resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024}))\n")
    began = time.perf_counter()
    try:
        done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"timeout": time.perf_counter() - began}
    if done.returncode != 0:
        return {"failed": done.stderr.strip().splitlines()[-1:] or [str(done.returncode)]}
    return json.loads(done.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-path", default=str(HERE.parent / "build/release/python"))
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("--only", default=",".join(CASES))
    parser.add_argument("--divide", type=int, default=1)
    args = parser.parse_args()
    print(f"{'case':<24} {'size':>16} {'input':>10} {'seconds':>9} {'us/output byte':>15} "
          f"{'peak MB':>8}")
    for name in args.only.split(","):
        for body, n, unit in CASES[name]:
            n //= args.divide
            forms = MINUS_FORMS if name == "minus" else {name: None}
            for label, form in forms.items():
                text = body.format(n=n, form=form) if form else body.format(n=n)
                result = run(args.module_path, text, args.timeout)
                head = f"{label:<24} {n:>9,} {unit:<6}"
                if "timeout" in result:
                    print(f"{head} {'':>10} {'>' + str(int(args.timeout)) + ' s':>9}", flush=True)
                elif "failed" in result:
                    print(f"{head} failed: {result['failed']}", flush=True)
                else:
                    per = result["seconds"] * 1e6 / max(1, result["output"])
                    print(f"{head} {result['size'] / 1e6:>8.2f}MB {result['seconds']:>9.3f} "
                          f"{per:>15.4f} {result['peak'] / 1e6:>8.0f}", flush=True)


if __name__ == "__main__":
    main()
