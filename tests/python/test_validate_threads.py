"""One CompiledShapes used by eight Python threads at once gives what serial runs give."""
import threading

from vexilo_brakka import _native

PREFIXES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
@prefix ex: <http://example.org/> .
"""

# Enough kinds of work to share: paths, nested shapes, a qualified count, a pattern, a SPARQL
# constraint, and a rule whose triples the validation then reads.
SHAPES = PREFIXES + """
ex:Person a sh:NodeShape ; sh:targetClass ex:Person ;
  sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:checked ; sh:object true ] ;
  sh:property [ sh:path ex:name ; sh:minCount 1 ; sh:maxCount 1 ; sh:datatype xsd:string ;
                sh:pattern "^[A-Z]" ] ,
              [ sh:path ex:age ; sh:maxInclusive 150 ; sh:datatype xsd:integer ] ,
              [ sh:path ex:knows ; sh:node ex:Known ;
                sh:qualifiedValueShape ex:Known ; sh:qualifiedMinCount 1 ] ,
              [ sh:path ex:checked ; sh:hasValue true ] ;
  sh:sparql [ sh:message "knows itself" ;
              sh:select "SELECT $this WHERE { $this <http://example.org/knows> $this }" ] .
ex:Known a sh:NodeShape ; sh:class ex:Person .
"""


def data(seed, people=120):
    lines = [PREFIXES]
    for i in range(people):
        n = (i * 7 + seed) % 11
        name = '"Name"' if n else '"lower"'
        age = 200 if n == 3 else 30 + n
        knows = f"ex:p{(i + seed) % people}" if n != 5 else "ex:nobody"
        lines.append(f"ex:p{i} a ex:Person ; ex:name {name} ; ex:age {age} ; ex:knows {knows} .")
    return "\n".join(lines)


def run(shapes, source):
    conforms, _, text, data_out, warnings = shapes.validate(
        source, "ttl", None, False, 10, 50, True, False, False, False, [], [], [("ex", "http://example.org/")]
    )
    return conforms, text, sorted(data_out.splitlines()), warnings


def test_eight_threads_share_one_compiled_shapes():
    shapes = _native.CompiledShapes(SHAPES, "ttl", None, True, False, [("ex", "http://example.org/")])
    sources = [data(seed) for seed in range(8)]
    serial = [run(shapes, source) for source in sources]
    assert len({result[1] for result in serial}) == 8  # every thread has its own answer
    assert all(not result[0] for result in serial)

    rounds = 3
    barrier = threading.Barrier(8)
    outcomes = [[] for _ in sources]
    errors = []

    def worker(index):
        try:
            barrier.wait()
            for _ in range(rounds):
                outcomes[index].append(run(shapes, sources[index]))
        except BaseException as error:  # reported below, on the main thread
            errors.append(error)

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors
    for index, results in enumerate(outcomes):
        assert results == [serial[index]] * rounds, index
