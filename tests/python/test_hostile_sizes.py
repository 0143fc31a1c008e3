"""Inputs built to make a reader, the evaluator or inference run away: each is run in a process of
its own, so a crash or a hang shows as a failed test rather than a dead or stuck test runner."""
import json
import os
import textwrap

import pytest
from isolated import SANITIZED, run_python

from vexilo_brakka import _native

EX = "http://example.org/"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
OWL = "http://www.w3.org/2002/07/owl#"


def run_isolated(code, n=None):
    """Runs the code in a fresh interpreter, with `n` set when given, and returns the JSON it
    printed."""
    prelude = "" if n is None else f"n = {n}\n"
    return json.loads(run_python(prelude + textwrap.dedent(code)))


def size(release):
    """The size of an input that once took a quadratic or cubic path, which release builds must
    meet in seconds. Under the sanitizers only the code path matters, and a tenth of it serves."""
    return release // 10 if SANITIZED else release


def test_xml_literal_with_many_namespaces_in_scope():
    n = size(226_000)
    result = run_isolated("""
        import json
        from vexilo_brakka import _native
        decls = "".join(f' xmlns:p{i}="http://e/{i}#"' for i in range(n))
        attrs = "".join(f' p{i}:a="v"' for i in range(n))
        kids = "".join(f'<p{i}:k/>' for i in range(n))
        text = ('<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" '
                'xmlns:e="http://e/"><rdf:Description rdf:about="http://e/s">'
                f'<e:p rdf:parseType="Literal"><e:x{decls}{attrs}>{kids}</e:x></e:p>'
                '</rdf:Description></rdf:RDF>')
        nquads, prefixes = _native.parse_rdf(text, "xml", None)
        print(json.dumps({"lines": nquads.count("\\n"), "size": len(nquads)}))
    """, n)
    assert result["lines"] == 1
    assert result["size"] > n * 20


def test_owl_rl_over_a_long_sameas_chain_writes_its_clique():
    n = size(700)
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        text = "".join(f"<{EX}x{{i}}> <{OWL}sameAs> <{EX}x{{i + 1}}> .\\n" for i in range(n - 1))
        out = _native.infer(text, "nt", "owlrl")
        same = sum(1 for line in out.splitlines()
                   if line.startswith("<{EX}x") and "<{OWL}sameAs> <{EX}x" in line)
        print(json.dumps({{"same": same}}))
    """, n)
    assert result["same"] == n * n


def test_minus_over_many_solutions():
    n = size(400_000)
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        text = "".join(f"<{EX}n{{i}}> <{RDF}type> <{EX}Node> .\\n" for i in range(n))
        text += "".join(f"<{EX}n{{i}}> <{EX}mark> \\"m\\" .\\n" for i in range(0, n, 2))
        query = ("SELECT ?n WHERE {{ ?n a <{EX}Node> MINUS {{ ?n <{EX}mark> ?m }} }}")
        rows = json.loads(_native.query(text, "nt", query))["results"]["bindings"]
        print(json.dumps({{"rows": len(rows)}}))
    """, n)
    assert result["rows"] == n // 2


@pytest.mark.parametrize("subject,obj", [("<>", f"<{EX}o>"), (f"<{EX}s>", "<>")])
@pytest.mark.parametrize("syntax", ["nt", "nq"])
def test_n_triples_and_n_quads_refuse_the_empty_relative_iri(syntax, subject, obj):
    with pytest.raises(ValueError, match=r"invalid IRI <>: No scheme found in an absolute IRI"):
        _native.parse_rdf(f"{subject} <{EX}p> {obj} .\n", syntax, None)


XSD_DOUBLE = "http://www.w3.org/2001/XMLSchema#double"
XSD_FLOAT = "http://www.w3.org/2001/XMLSchema#float"


@pytest.mark.parametrize("datatype", [XSD_DOUBLE, XSD_FLOAT])
def test_only_the_schema_spellings_are_special_floating_values(datatype):
    lexicals = ["INF", "+INF", "-INF", "NaN", "inf", "Infinity", "nan", "+NaN", "-NaN", "1.5"]
    text = "".join(f'<{EX}s{i}> <{EX}v> "{lexical}"^^<{datatype}> .\n'
                   for i, lexical in enumerate(lexicals))
    query = (f"SELECT ?s ?numeric ?sum WHERE {{ ?s <{EX}v> ?v "
             "BIND(isNumeric(?v) AS ?numeric) BIND(?v + 1 AS ?sum) }")
    rows = json.loads(_native.query(text, "nt", query))["results"]["bindings"]
    seen = {row["s"]["value"][len(EX) + 1:]: row for row in rows}
    valid = {"INF", "+INF", "-INF", "NaN", "1.5"}
    for i, lexical in enumerate(lexicals):
        row = seen[str(i)]
        assert row["numeric"]["value"] == ("true" if lexical in valid else "false"), lexical
        assert ("sum" in row) == (lexical in valid), lexical


def test_a_variable_selected_twice_is_listed_once():
    text = f"<{EX}s> <{EX}p> <{EX}o> .\n"
    result = json.loads(_native.query(text, "nt", "SELECT ?s ?s ?o ?s WHERE { ?s ?p ?o }"))
    assert result["head"]["vars"] == ["s", "o"]
    assert result["results"]["bindings"] == [
        {"o": {"type": "uri", "value": f"{EX}o"}, "s": {"type": "uri", "value": f"{EX}s"}}]


def test_a_basic_graph_pattern_of_many_triples_is_ordered_in_n_log_n():
    # Empty data: all the time goes into choosing the join order, which was quadratic.
    n = size(300_000)
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        body = " ".join(f"?v{{i}} <{EX}p> ?v{{i + 1}} ." for i in range(n))
        rows = json.loads(_native.query("", "nt", "SELECT * WHERE {{ " + body + " }}"))
        print(json.dumps({{"rows": len(rows["results"]["bindings"]), "vars": len(rows["head"]["vars"])}}))
    """, n)
    assert result == {"rows": 0, "vars": n + 1}


def test_a_construct_template_of_many_blank_nodes_is_prepared_in_linear_time():
    # Each template blank node was looked for among all the earlier ones; `query` refuses the
    # CONSTRUCT form only once the query is prepared.
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        template = " ".join(f"_:b{{i}} <{EX}p> ?o ." for i in range(n))
        try:
            _native.query("", "nt", "CONSTRUCT {{ " + template + " }} WHERE {{ ?s <{EX}p> ?o }}")
            print(json.dumps("no error"))
        except ValueError as error:
            print(json.dumps(str(error)))
    """, size(800_000))
    assert result == "SELECT or ASK query required"


@pytest.mark.parametrize("syntax", ["ttl", "trig", "n3", "sparql"])
def test_relative_bases_each_resolved_against_the_last_cost_their_text(syntax):
    # Each base is resolved in place; copying the growing base at each link was quadratic.
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        n = 250000
        if {syntax!r} == "sparql":
            bases = "BASE <{EX}>\\n" + "".join(f"BASE <d{{i}}/>\\n" for i in range(n))
            rows = json.loads(_native.query("", "nt", bases + "SELECT (IRI('s') AS ?s) {{}}"))
            subject = rows["results"]["bindings"][0]["s"]["value"]
        else:
            bases = "@base <{EX}> .\\n" + "".join(f"@base <d{{i}}/> .\\n" for i in range(n))
            nquads, _ = _native.parse_rdf(bases + "<s> <p> <o> .\\n", {syntax!r}, None)
            subject = nquads.split(" ")[0][1:-1]
        expected = "{EX}" + "".join(f"d{{i}}/" for i in range(n)) + "s"
        print(json.dumps({{"same": subject == expected, "length": len(subject)}}))
    """)
    assert result["same"], result


def test_owl_rl_over_a_long_transitive_chain_costs_its_closure():
    # The closure of n links is n(n + 1)/2 triples; joining the rule found each once per link
    # between its ends, n^3 in all.
    n = size(2000)
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        text = "<e:p> <{RDF}type> <{OWL}TransitiveProperty> .\\n"
        text += "".join(f"<e:x{{i}}> <e:p> <e:x{{i + 1}}> .\\n" for i in range(n))
        out = _native.infer(text, "nt", "owlrl")
        print(json.dumps({{"closure": out.count(" <e:p> <e:x")}}))
    """, n)
    assert result["closure"] == n * (n + 1) // 2


# The matching work of a call is bounded by an allowance of backtracking steps, one for each call
# and shared by all its searches: each row here backtracks millions of steps. Three hundred rows
# fit, and a second call gets an allowance of its own; a thousand rows spend one, whatever the
# machine and its load.
@pytest.mark.parametrize("rows,calls,outcome", [
    (300, 2, "300"),
    (1_000, 1, "SPARQL evaluation failed: SPARQL REGEX matching failed: match limit exceeded"),
])
def test_the_regex_searches_of_one_query_share_one_allowance(rows, calls, outcome):
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        text = "".join(f'<{EX}s{{i}}> <{EX}t> "{{"a" * 21}}!" .\\n' for i in range(n))
        query = 'SELECT (COUNT(*) AS ?n) WHERE {{ ?s <{EX}t> ?t FILTER(!REGEX(?t, "^(a+)+$")) }}'
        outcomes = []
        for call in range({calls}):
            try:
                answer = json.loads(_native.query(text, "nt", query))
                outcomes.append(answer["results"]["bindings"][0]["n"]["value"])
            except RuntimeError as error:
                outcomes.append(str(error))
        print(json.dumps(outcomes))
    """, rows)
    assert result == [outcome] * calls


def test_sh_pattern_backtracking_at_every_place_of_many_values_ends_on_the_allowance():
    # Each value takes a second or two of backtracking; the call ends after a few of them,
    # however many values follow.
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        shapes = ('<{EX}S> <http://www.w3.org/ns/shacl#targetSubjectsOf> <{EX}v> ; '
                  '<http://www.w3.org/ns/shacl#property> [ '
                  '<http://www.w3.org/ns/shacl#path> <{EX}v> ; '
                  '<http://www.w3.org/ns/shacl#pattern> "(a|aa)+$" ] .')
        value = ("a" * 28 + "c") * 80
        data = "".join(f'<{EX}s{{i}}> <{EX}v> "{{value}}" .\\n' for i in range(1_000))
        compiled = _native.CompiledShapes(shapes, "ttl", None, False, False, [])
        try:
            compiled.validate(data, "nt", None, False, 1, 50, False, False, False, False, [], [], [])
            print(json.dumps("no error"))
        except RuntimeError as error:
            print(json.dumps(str(error)))
    """)
    assert result == "sh:pattern matching failed: match limit exceeded"


# Validation inputs that used to cost the square of their size, or more: each would run far past
# the bound before, and takes seconds now.
SH = "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
VALIDATE = """
        import json
        from vexilo_brakka import _native
        def validate(shapes, data, use_shapes=(), depth=50, advanced=False):
            compiled = _native.CompiledShapes(shapes, "ttl", None, advanced, False, [])
            conforms, _, text, _, warnings = compiled.validate(
                data, "nt", None, False, 10, depth, False, False, False, False, [], list(use_shapes), [])
            return {"conforms": conforms, "results": text.count("\\n\\tSeverity: "),
                    "warnings": len(warnings)}
"""


def test_equals_and_disjoint_over_many_values_of_one_focus_node():
    result = run_isolated(VALIDATE + f"""
        n = {size(600_000)}
        data = "".join(f'<{EX}f> <{EX}p> "{{i}}" .\\n<{EX}f> <{EX}q> "{{i}}" .\\n'
                       f'<{EX}f> <{EX}r> "r{{i}}" .\\n' for i in range(n - 1))
        data += f'<{EX}f> <{EX}p> "last" .\\n<{EX}f> <{EX}r> "last" .\\n'
        shapes = {SH!r} + ("<{EX}S> sh:targetNode <{EX}f> ; sh:property [ sh:path <{EX}p> ; "
                           "sh:equals <{EX}q> ; sh:disjoint <{EX}r> ] .")
        print(json.dumps(validate(shapes, data)))
    """)
    assert result == {"conforms": False, "results": 2, "warnings": 0}


def test_use_shapes_naming_every_one_of_many_shapes():
    # Compiling the shapes takes most of the time, about half a millisecond a shape under the
    # sanitizers, where a fortieth of them covers the same path.
    n = 8_000 if SANITIZED else 320_000
    result = run_isolated(VALIDATE + f"""
        n = {n}
        shapes = {SH!r} + "".join(f"<{EX}S{{i}}> sh:targetNode <{EX}f{{i}}> ; sh:nodeKind sh:BlankNode .\\n"
                                  for i in range(n))
        print(json.dumps(validate(shapes, "", [f"{EX}S{{i}}" for i in range(0, n, 2)])))
    """)
    assert result == {"conforms": False, "results": n // 2, "warnings": 0}


def test_a_constraint_component_with_many_parameters():
    result = run_isolated(VALIDATE + f"""
        n = {size(100_000)}
        shapes = {SH!r} + (
            "<{EX}C> a sh:ConstraintComponent ; sh:parameter "
            + ", ".join(f"[ sh:path <{EX}p{{i}}> ]" for i in range(n))
            + f' ; sh:validator [ a sh:SPARQLAskValidator ; '
            + f'sh:ask "ASK {{{{ FILTER (?p{{n - 1}} = 0) }}}}" ] .\\n'
            + "<{EX}S> sh:targetNode <{EX}f> ; "
            + " ; ".join(f"<{EX}p{{i}}> {{i}}" for i in range(n)) + " .\\n")
        print(json.dumps(validate(shapes, "")))
    """)
    assert result == {"conforms": False, "results": 1, "warnings": 0}


def test_shapes_that_reach_the_next_level_twice_over_many_levels():
    # Each level reaches the next through sh:node and through sh:and: 2^60 paths to the last.
    result = run_isolated(VALIDATE + f"""
        n = 60
        shapes = {SH!r} + f"<{EX}L0> sh:targetNode <{EX}f> .\\n" + "".join(
            f"<{EX}L{{k}}> sh:node <{EX}L{{k + 1}}> ; sh:and ( <{EX}L{{k + 1}}> ) .\\n"
            for k in range(n)) + f"<{EX}L{{n}}> sh:nodeKind sh:BlankNode .\\n"
        print(json.dumps(validate(shapes, "", depth=1000)))
    """)
    assert result == {"conforms": False, "results": 2, "warnings": 0}


@pytest.mark.skipif(SANITIZED, reason="an address-space limit does not work under AddressSanitizer")
def test_a_function_called_over_three_long_path_arguments():
    # A million calls, whose argument lists took some 700 MB when they were all listed first.
    result = run_isolated(VALIDATE + f"""
        import resource
        n = 100
        data = "".join(f'<{EX}f> <{EX}{{p}}> "{{i}}" .\\n' for p in "pqr" for i in range(n))
        shapes = {SH!r} + (
            "<{EX}fn> a sh:SPARQLFunction ; sh:parameter [ sh:path <{EX}a> ; sh:order 0 ], "
            "[ sh:path <{EX}b> ; sh:order 1 ], [ sh:path <{EX}c> ; sh:order 2 ] ; "
            'sh:ask "ASK {{{{ FILTER (BOUND(?a) && BOUND(?b) && BOUND(?c)) }}}}" .\\n'
            "<{EX}S> sh:targetNode <{EX}f> ; sh:expression [ <{EX}fn> ( "
            "[ sh:path <{EX}p> ] [ sh:path <{EX}q> ] [ sh:path <{EX}r> ] ) ] .")
        with open("/proc/self/status") as status:
            held = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (held + 256 * 2**20, resource.RLIM_INFINITY))
        print(json.dumps(validate(shapes, data, advanced=True)))
    """)
    assert result == {"conforms": True, "results": 0, "warnings": 0}


@pytest.mark.skipif(SANITIZED, reason="the bound is met after ten million triples; the engine "
                                      "tests show it with small limits")
def test_a_long_chain_of_failing_blank_nodes_ends_in_the_report_bound():
    # Each result copies the rest of the chain: 200 million triples, past the bound's 10 million.
    n = 20_000
    result = run_isolated(VALIDATE + f"""
        n = {n}
        data = "".join(f"_:b{{i}} <{EX}next> _:b{{i + 1}} .\\n" for i in range(n))
        shapes = {SH!r} + ("<{EX}S> sh:targetSubjectsOf <{EX}next> ; sh:property [ "
                           "sh:path <{EX}next> ; sh:nodeKind sh:IRI ] .")
        try:
            validate(shapes, data)
            print(json.dumps("ok"))
        except RuntimeError as error:
            print(json.dumps(str(error)))
    """)
    assert result == "Validation report too large: its graph would exceed 10000000 triples"



# The document alone takes 4 GiB of memory, more than CI can spare: the sizes are tested in the C++
# tests on pages that take no memory, and this runs where VB_LARGE_MEMORY_TESTS is set.
@pytest.mark.skipif(not os.environ.get("VB_LARGE_MEMORY_TESTS"),
                    reason="needs 5 GiB of free memory; set VB_LARGE_MEMORY_TESTS=1")
def test_a_literal_of_4_gib_is_refused_as_bad_input():
    result = run_isolated("""
        import json, mmap
        from vexilo_brakka import _native
        head, tail = b'<http://e/s> <http://e/p> "', b'" .\\n'
        # Zero bytes, which take no memory until the text is made of them.
        raw = mmap.mmap(-1, len(head) + (1 << 32) + len(tail), flags=mmap.MAP_PRIVATE)
        raw[:len(head)] = head
        raw[-len(tail):] = tail
        text = str(memoryview(raw), "ascii")
        outcomes = []
        for call in (lambda: _native.TargetData(text, "nt", None),
                     lambda: _native.query(text, "nt", "ASK {}")):
            try:
                call()
                outcomes.append("ok")
            except ValueError as error:
                outcomes.append(str(error))
        print(json.dumps(outcomes))
    """)
    assert result == ["RDF term too large: a term must be shorter than 4 GiB"] * 2
