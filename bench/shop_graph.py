"""A shop graph of about a million triples and the filter queries SHACL constraints lower to.

Customers (about 17k at the default size) with ages, e-mail addresses and language-tagged labels;
products typed by the leaves of a class hierarchy, with names in two or three languages and
decimal prices; orders linking the two. A small share of every checked value is broken the way
real data is: ages typed as decimals, written as strings or out of range; a second English
name; prices typed as integers, negative or too large. The same arguments give the same file.

bench/sparql_bench.py --workload shop runs the queries on it with the native evaluator and with
pyoxigraph in one run.
"""
import random

EX = "http://example.org/shop/"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
SUBCLASS = "http://www.w3.org/2000/01/rdf-schema#subClassOf"
XSD = "http://www.w3.org/2001/XMLSchema#"

# child -> parent; the leaves type the products.
HIERARCHY = {
    "Electronics": "Product", "Clothing": "Product", "Home": "Product", "Media": "Product",
    "Computer": "Electronics", "Phone": "Electronics", "Audio": "Electronics",
    "Camera": "Electronics", "Laptop": "Computer", "Desktop": "Computer", "Tablet": "Computer",
    "Server": "Computer", "Smartphone": "Phone", "FeaturePhone": "Phone",
    "Headphones": "Audio", "Speaker": "Audio", "Microphone": "Audio", "CompactCamera": "Camera",
    "ReflexCamera": "Camera", "Shirt": "Clothing", "Shoes": "Clothing", "Jacket": "Clothing",
    "Hat": "Clothing", "Furniture": "Home", "Kitchen": "Home", "Garden": "Home",
    "Chair": "Furniture", "Table": "Furniture", "Shelf": "Furniture", "Book": "Media",
    "Film": "Media", "Music": "Media", "Novel": "Book", "Textbook": "Book",
}
LEAVES = sorted(set(HIERARCHY) - set(HIERARCHY.values()))
LANGUAGES = ("en", "de", "fr")

PREFIXES = (f"PREFIX ex: <{EX}> PREFIX xsd: <{XSD}> "
            "PREFIX rdfs: <http://www.w3.org/2000/01/rdf-schema#> ")

QUERIES = {
    "age range and datatype":
        "SELECT ?this ?a WHERE { ?this ex:age ?a . FILTER (!(isLiteral(?a) && "
        "datatype(?a) = xsd:integer && ?a >= 0 && ?a <= 150)) }",
    "same language twice":
        "SELECT ?this ?a ?b WHERE { ?this ex:name ?a . ?this ex:name ?b . "
        "FILTER (!sameTerm(?a, ?b) && lang(?a) != \"\" && lang(?a) = lang(?b)) }",
    "instances of a subclass closure":
        "SELECT ?x WHERE { ?c rdfs:subClassOf* ex:Electronics . ?x a ?c }",
    "typed, then the closure":
        "SELECT ?x WHERE { ?x a ?c . ?c rdfs:subClassOf* ex:Electronics }",
    "instances by a type path":
        "SELECT ?x WHERE { ?x a/rdfs:subClassOf* ex:Electronics }",
    "price datatype or range":
        "SELECT ?this ?v WHERE { ?this ex:price ?v . "
        "FILTER (datatype(?v) != xsd:decimal || ?v < 0 || ?v > 10000) }",
}


def queries():
    return [{"name": name, "query": PREFIXES + text} for name, text in QUERIES.items()]


def _age(rng, broken):
    if not broken:
        return f'"{rng.randrange(18, 95)}"^^<{XSD}integer>'
    return rng.choice((f'"{rng.randrange(151, 400)}"^^<{XSD}integer>',
                       f'"-{rng.randrange(1, 50)}"^^<{XSD}integer>',
                       f'"{rng.randrange(18, 95)}.5"^^<{XSD}decimal>',
                       f'"{rng.randrange(18, 95)}"', f"<{EX}age/unknown>",
                       f'"{rng.randrange(18, 95)}"^^<{XSD}int>'))


def _price(rng, broken):
    if not broken:
        return f'"{rng.randrange(1, 999_999) / 100:.2f}"^^<{XSD}decimal>'
    return rng.choice((f'"{rng.randrange(1, 9999)}"^^<{XSD}integer>',
                       f'"-{rng.randrange(1, 9999)}.50"^^<{XSD}decimal>',
                       f'"{rng.randrange(10_001, 99_999)}.00"^^<{XSD}decimal>',
                       f'"{rng.randrange(1, 9999)}.5"^^<{XSD}double>',
                       f'"{rng.randrange(1, 9999)}.99"'))


def _names(rng, kind, index, broken):
    languages = list(LANGUAGES[:2 + (index % 3 == 0)])
    if broken:
        languages.append("en")
    return [f'"{kind} {index} {n}"@{language}' for n, language in enumerate(languages)]


def generate(path, customers=17_000, share=0.01, seed=5):
    """Writes the graph as N-Triples; returns the number of triples."""
    rng = random.Random(seed)
    products = customers * 4
    orders = customers * 6
    lines = []
    add = lines.append
    for child, parent in HIERARCHY.items():
        add(f"<{EX}{child}> <{SUBCLASS}> <{EX}{parent}> .")
    for c in range(customers):
        node = f"<{EX}customer{c}>"
        add(f"{node} <{RDF_TYPE}> <{EX}Customer> .")
        add(f'{node} <{EX}age> {_age(rng, rng.random() < share)} .')
        add(f'{node} <{EX}email> "c{c}@example.org" .')
        add(f'{node} <{EX}memberSince> "{2000 + c % 24}-{1 + c % 12:02d}-{1 + c % 28:02d}"'
            f'^^<{XSD}date> .')
        for name in _names(rng, "Customer", c, rng.random() < share):
            add(f"{node} <{EX}name> {name} .")
    for p in range(products):
        node = f"<{EX}product{p}>"
        add(f"{node} <{RDF_TYPE}> <{EX}{rng.choice(LEAVES)}> .")
        add(f"{node} <{EX}price> {_price(rng, rng.random() < share)} .")
        add(f'{node} <{EX}sku> "SKU-{p:07d}" .')
        add(f'{node} <{EX}stock> "{rng.randrange(0, 500)}"^^<{XSD}integer> .')
        for name in _names(rng, "Product", p, rng.random() < share):
            add(f"{node} <{EX}name> {name} .")
    for o in range(orders):
        node = f"<{EX}order{o}>"
        add(f"{node} <{RDF_TYPE}> <{EX}Order> .")
        add(f"{node} <{EX}customer> <{EX}customer{rng.randrange(customers)}> .")
        add(f"{node} <{EX}product> <{EX}product{rng.randrange(products)}> .")
        add(f'{node} <{EX}quantity> "{rng.randrange(1, 10)}"^^<{XSD}integer> .')
        add(f'{node} <{EX}orderDate> "2024-{1 + o % 12:02d}-{1 + o % 28:02d}"^^<{XSD}date> .')
    path.write_text("\n".join(lines) + "\n")
    return len(lines)
