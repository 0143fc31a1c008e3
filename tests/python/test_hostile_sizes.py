"""Inputs built to make a reader, the evaluator or inference run away: each is run in a process of
its own, so a crash or a hang shows as a failed test rather than a dead or stuck test runner."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

from vexilo_brakka import _native

EX = "http://example.org/"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
OWL = "http://www.w3.org/2002/07/owl#"

# A bound on runs that take seconds in a release build, generous for loaded machines; the
# quadratic and cubic paths these inputs used to take run for many minutes. A build with the
# sanitizers preloaded runs every step many times slower, and gets a bound to match.
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")
BOUND_SECONDS = 900 if SANITIZED else 120


def run_isolated(code):
    """Runs the code in a fresh interpreter with the module's path and returns what it printed."""
    program = "import sys\nsys.path[:0] = " + repr(sys.path) + "\n" + textwrap.dedent(code)
    done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                          timeout=BOUND_SECONDS)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout)


def test_xml_literal_with_many_namespaces_in_scope():
    result = run_isolated("""
        import json
        from vexilo_brakka import _native
        n = 226000
        decls = "".join(f' xmlns:p{i}="http://e/{i}#"' for i in range(n))
        attrs = "".join(f' p{i}:a="v"' for i in range(n))
        kids = "".join(f'<p{i}:k/>' for i in range(n))
        text = ('<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" '
                'xmlns:e="http://e/"><rdf:Description rdf:about="http://e/s">'
                f'<e:p rdf:parseType="Literal"><e:x{decls}{attrs}>{kids}</e:x></e:p>'
                '</rdf:Description></rdf:RDF>')
        nquads, prefixes = _native.parse_rdf(text, "xml", None)
        print(json.dumps({"lines": nquads.count("\\n"), "size": len(nquads)}))
    """)
    assert result["lines"] == 1
    assert result["size"] > 226000 * 20


def test_owl_rl_over_a_long_sameas_chain_writes_its_clique():
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        n = 700
        text = "".join(f"<{EX}x{{i}}> <{OWL}sameAs> <{EX}x{{i + 1}}> .\\n" for i in range(n - 1))
        out = _native.infer(text, "nt", "owlrl")
        same = sum(1 for line in out.splitlines()
                   if line.startswith("<{EX}x") and "<{OWL}sameAs> <{EX}x" in line)
        print(json.dumps({{"same": same}}))
    """)
    assert result["same"] == 700 * 700


def test_minus_over_many_solutions():
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        n = 400000
        text = "".join(f"<{EX}n{{i}}> <{RDF}type> <{EX}Node> .\\n" for i in range(n))
        text += "".join(f"<{EX}n{{i}}> <{EX}mark> \\"m\\" .\\n" for i in range(0, n, 2))
        query = ("SELECT ?n WHERE {{ ?n a <{EX}Node> MINUS {{ ?n <{EX}mark> ?m }} }}")
        rows = json.loads(_native.query(text, "nt", query))["results"]["bindings"]
        print(json.dumps({{"rows": len(rows)}}))
    """)
    assert result["rows"] == 200000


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
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        n = 300000
        body = " ".join(f"?v{{i}} <{EX}p> ?v{{i + 1}} ." for i in range(n))
        rows = json.loads(_native.query("", "nt", "SELECT * WHERE {{ " + body + " }}"))
        print(json.dumps({{"rows": len(rows["results"]["bindings"]), "vars": len(rows["head"]["vars"])}}))
    """)
    assert result == {"rows": 0, "vars": 300001}


def test_a_construct_template_of_many_blank_nodes_is_prepared_in_linear_time():
    # Each template blank node was looked for among all the earlier ones; `query` refuses the
    # CONSTRUCT form only once the query is prepared.
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        template = " ".join(f"_:b{{i}} <{EX}p> ?o ." for i in range(800000))
        try:
            _native.query("", "nt", "CONSTRUCT {{ " + template + " }} WHERE {{ ?s <{EX}p> ?o }}")
            print(json.dumps("no error"))
        except ValueError as error:
            print(json.dumps(str(error)))
    """)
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
    # between its ends, n^3 in all. The sanitized build writes each triple many times slower, and
    # a shorter chain shows the fault there.
    n = 1000 if SANITIZED else 2000
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        n = {n}
        text = "<e:p> <{RDF}type> <{OWL}TransitiveProperty> .\\n"
        text += "".join(f"<e:x{{i}}> <e:p> <e:x{{i + 1}}> .\\n" for i in range(n))
        out = _native.infer(text, "nt", "owlrl")
        print(json.dumps({{"closure": out.count(" <e:p> <e:x")}}))
    """)
    assert result["closure"] == n * (n + 1) // 2


def test_regex_searches_of_one_query_share_one_time_budget():
    # Each row stays under the backtracking bound, which counts every search afresh, yet takes
    # milliseconds; the time budget is the run's, not the row's.
    result = run_isolated(f"""
        import json
        from vexilo_brakka import _native
        text = "".join(f'<{EX}s{{i}}> <{EX}v> "{{"a" * 20}}!" .\\n' for i in range(1000))
        query = 'SELECT ?s WHERE {{ ?s <{EX}v> ?v FILTER(REGEX(?v, "^(a|a)+$")) }}'
        try:
            _native.query(text, "nt", query)
            print(json.dumps("no error"))
        except RuntimeError as error:
            print(json.dumps(str(error)))
    """)
    assert result == "SPARQL evaluation failed: SPARQL REGEX matching failed: time limit exceeded"
