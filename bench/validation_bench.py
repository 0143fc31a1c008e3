#!/usr/bin/env python3
"""SHACL validation at scale: vexilo_brakka against pyrudof and Jena on the same generated workload.

For every size and shapes variant (core; core plus SPARQL-based constraints) it generates the
workload once (bench/validation_workload.py, kept under --work), then runs each engine in a process
of its own and reports shapes time, data load (parse) time, validation time, peak resident memory
of that process, and the number of results, which it compares per constraint component with the
counts the generator wrote. A difference is traced to the shapes and kinds of fault behind it.

Engines:
  ours     vexilo_brakka._native.CompiledShapes(...).validate(...); the data is parsed once more
           on its own (TargetData) to split parse time from validation time
  pyrudof  pip install pyrudof
  jena     apt-get install libapache-jena-java default-jdk-headless; a small Java driver
           (validation_peers/JenaShacl.java) is compiled here against Debian's jars

--threads runs the thread-scaling figures of our engine instead: one CompiledShapes, 1, 2, 4 and
8 Python threads each validating data of its own at once (parse included; the fastest of --repeat
runs of each count, with the process's CPU time beside the wall time).

Usage: validation_bench.py [--sizes 100k,1.2M] [--variants core,sparql]
                           [--engines ours,pyrudof,jena] [--share 0.01] [--work DIR] [--json FILE]
                           [--cpu N]
       validation_bench.py --threads [--sizes 100k] [--thread-counts 1,2,4,8] [--repeat 3]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import validation_workload as workload  # noqa: E402

SH = "http://www.w3.org/ns/shacl#"
COMPACT = (("sh:", SH), ("voc:", workload.VOC), ("shape:", workload.SHAPES))
VARIANT_SHAPES = {"core": "shapes.ttl", "sparql": "shapes-sparql.ttl"}
JAVA_JARS = ["jena-arq", "jena-base", "jena-core", "jena-iri", "jena-shacl", "commons-cli",
             "commons-codec", "commons-compress", "commons-csv", "commons-io", "commons-lang3",
             "dexx.collection", "gson", "guava", "httpclient", "httpcore", "jackson-core",
             "jackson-databind", "jackson-annotations", "jsonld-java", "jakarta.json-api",
             "protobuf", "slf4j-api", "slf4j-nop", "thrift", "titanium-json-ld"]
JAVA_SHARE = Path("/usr/share/java")


def compact(term):
    for prefix, ns in COMPACT:
        if term.startswith(ns):
            return prefix + term[len(ns):]
        if term.startswith("<" + ns) and term.endswith(">"):
            return prefix + term[len(ns) + 1:-1]
    return term


# --- reading reports ------------------------------------------------------------------------------

def count_report(nquads):
    """(results, {component: n}, {"shape component": n}) of an N-Quads report graph: the top-level
    results only (objects of sh:result), never the nested ones under sh:detail."""
    result_p, component_p, shape_p = f"<{SH}result>", f"<{SH}sourceConstraintComponent>", f"<{SH}sourceShape>"
    results, component, shape = [], {}, {}
    for line in nquads.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3:
            continue
        s, p, rest = parts
        if p not in (result_p, component_p, shape_p):
            continue
        o = rest.rsplit(" .", 1)[0].split(" ")[0]
        if p == result_p:
            results.append(o)
        elif p == component_p:
            component[s] = o
        else:
            shape[s] = o
    by_component, by_shape = {}, {}
    for node in results:
        c = compact(component.get(node, "?"))
        key = f"{compact(shape.get(node, '?'))} {c}"
        by_component[c] = by_component.get(c, 0) + 1
        by_shape[key] = by_shape.get(key, 0) + 1
    return len(results), by_component, by_shape


# --- children: one engine, one run, one JSON line on stdout ---------------------------------------

class Clock:
    """Wall and process CPU time (every thread of the process) since the last lap. On a busy
    machine the CPU time shows the work that wall time hides behind waiting for a core."""

    def __init__(self):
        self.wall, self.cpu = time.perf_counter(), time.process_time()

    def lap(self):
        wall, cpu = time.perf_counter(), time.process_time()
        out = (wall - self.wall, cpu - self.cpu)
        self.wall, self.cpu = wall, cpu
        return out


def child_ours(shapes, data, syntax, advanced):
    try:
        from vexilo_brakka import _native
    except ImportError as error:
        return {"unavailable": f"vexilo_brakka is not importable ({error})"}
    start = time.perf_counter()
    try:
        compiled = _native.CompiledShapes(Path(shapes).read_text(encoding="utf-8"), "ttl", None,
                                          advanced, False, [])
        shapes_s = time.perf_counter() - start
        clock = Clock()
        text = Path(data).read_text(encoding="utf-8")
        read_s, read_cpu = clock.lap()
        _native.TargetData(text, syntax, None)
        parse_s, parse_cpu = clock.lap()
        conforms, report, _, _, _ = compiled.validate(text, syntax, None, False, 100, 64, False,
                                                      False, False, False, [], [], [])
        call_s, call_cpu = clock.lap()
    except NotImplementedError as error:
        return {"unavailable": f"NotImplementedError: {error}"}
    results, by_component, by_shape = count_report(report)
    # validate() parses the text itself; the parse measured on its own is taken off its time.
    return {"shapes_s": shapes_s, "load_s": read_s + parse_s,
            "validate_s": max(0.0, call_s - parse_s), "validate_call_s": call_s,
            "load_cpu_s": read_cpu + parse_cpu, "validate_cpu_s": max(0.0, call_cpu - parse_cpu),
            "total_s": read_s + call_s, "conforms": conforms, "results": results,
            "by_component": by_component, "by_shape": by_shape}


def child_pyrudof(shapes, data, syntax):
    try:
        import pyrudof
    except ImportError as error:
        return {"unavailable": f"pyrudof is not installed ({error})"}
    rudof = pyrudof.Rudof(pyrudof.RudofConfig())
    start = time.perf_counter()
    rudof.read_shacl(shapes, pyrudof.ShaclFormat.Turtle)
    shapes_s = time.perf_counter() - start
    clock = Clock()
    rudof.read_data(data, pyrudof.RDFFormat.NTriples if syntax == "nt" else pyrudof.RDFFormat.Turtle)
    load_s, load_cpu = clock.lap()
    report = rudof.validate_shacl()
    validate_s, validate_cpu = clock.lap()
    by_component, by_shape = {}, {}
    for entry in report.violations:
        c = compact(str(entry.constraint_component))
        key = f"{compact(str(entry.source_shape))} {c}"
        by_component[c] = by_component.get(c, 0) + 1
        by_shape[key] = by_shape.get(key, 0) + 1
    return {"shapes_s": shapes_s, "load_s": load_s, "validate_s": validate_s,
            "total_s": load_s + validate_s, "load_cpu_s": load_cpu, "validate_cpu_s": validate_cpu,
            "conforms": report.conforms,
            "results": len(report.violations), "by_component": by_component, "by_shape": by_shape}


def child_main(argv):
    engine, shapes, data, syntax, advanced = argv
    try:
        if engine == "ours":
            out = child_ours(shapes, data, syntax, advanced == "1")
        else:
            out = child_pyrudof(shapes, data, syntax)
    except Exception as error:  # the parent reports what the engine raised
        out = {"error": f"{type(error).__name__}: {error}"}
    print(json.dumps(out))


# --- Jena -------------------------------------------------------------------------------------------

class Jena:
    """The Java driver compiled against Debian's jars, with the XSD message resources put where
    the repackaged Xerces classes look for them (Debian ships them under another package path, so
    every XSD datatype check fails without them)."""

    def __init__(self, work, heap):
        self.problem = None
        self.heap = heap
        missing = [j for j in JAVA_JARS if not (JAVA_SHARE / f"{j}.jar").exists()]
        if not shutil.which("javac") or missing:
            self.problem = ("not installed (apt-get install libapache-jena-java default-jdk-headless)"
                            + (f"; missing jars: {', '.join(missing)}" if missing else ""))
            return
        self.classes = Path(work) / "jena-classes"
        self.classpath = ":".join([str(JAVA_SHARE / f"{j}.jar") for j in JAVA_JARS] + [str(self.classes)])
        self.classes.mkdir(parents=True, exist_ok=True)
        self._place_xsd_messages()
        compiled = subprocess.run(["javac", "-cp", self.classpath, "-d", str(self.classes),
                                   str(HERE / "validation_peers" / "JenaShacl.java")],
                                  capture_output=True, text=True)
        if compiled.returncode:
            self.problem = "the driver does not compile: " + compiled.stderr.strip()[-500:]
            return
        self.problem = self._check_datatypes(work)

    def _place_xsd_messages(self):
        import zipfile
        source = "org/apache/jena/ext/xerces/"
        with zipfile.ZipFile(JAVA_SHARE / "jena-core.jar") as jar:
            for name in jar.namelist():
                if name.startswith(source) and name.endswith(".properties"):
                    target = self.classes / "xerces" / name[len(source):]
                    target.parent.mkdir(parents=True, exist_ok=True)
                    target.write_bytes(jar.read(name))

    def _check_datatypes(self, work):
        """None when Jena reports an ill-typed literal and a literal of another datatype."""
        probe = Path(work) / "jena-probe"
        probe.mkdir(parents=True, exist_ok=True)
        (probe / "shapes.ttl").write_text(
            f"@prefix sh: <{SH}> . @prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
            "<http://e/S> a sh:NodeShape ; sh:targetNode <http://e/a> ; sh:property "
            "[ sh:path <http://e/p> ; sh:datatype xsd:integer ] .\n")
        (probe / "data.nt").write_text(
            '<http://e/a> <http://e/p> "abc"^^<http://www.w3.org/2001/XMLSchema#integer> .\n'
            '<http://e/a> <http://e/p> "1"^^<http://www.w3.org/2001/XMLSchema#string> .\n'
            '<http://e/a> <http://e/p> "2"^^<http://www.w3.org/2001/XMLSchema#integer> .\n')
        run = run_child(self.command(probe / "shapes.ttl", probe / "data.nt"), 300)
        if run.get("results") != 2:
            return f"its datatype check does not work here (probe: {json.dumps(run)[:300]})"
        return None

    def command(self, shapes, data):
        return ["java", f"-Xmx{self.heap}", "-cp", self.classpath, "JenaShacl", str(shapes), str(data)]


# --- running and comparing --------------------------------------------------------------------------

def run_child(command, timeout, cpu=None):
    """Runs one engine process, on one processor when `cpu` is given; its JSON line plus the
    process's peak resident memory and wall time."""
    pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=out, stderr=err, preexec_fn=pin)
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.perf_counter() - start > timeout:
                process.kill()
                _, status, usage = os.wait4(process.pid, 0)
                process.returncode = -9
                return {"error": f"timed out after {timeout} s", "peak_mib": usage.ru_maxrss / 1024}
            time.sleep(0.02)
        process.returncode = os.waitstatus_to_exitcode(status)
        wall = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        lines = out.read().decode(errors="replace").strip().splitlines()
        try:
            result = json.loads(lines[-1])
        except (IndexError, json.JSONDecodeError):
            tail = err.read().decode(errors="replace").strip()[-600:]
            result = {"error": f"exit status {process.returncode}: {tail}"}
    result["peak_mib"] = usage.ru_maxrss / 1024
    result["process_s"] = wall
    result["cpu_s"] = usage.ru_utime + usage.ru_stime
    return result


def normalise(run):
    """Every engine's figures in one form: compact names, load plus validation time."""
    if "by_component" in run:
        run["by_component"] = {compact(k): n for k, n in run["by_component"].items()}
        run["by_shape"] = {" ".join(compact(t) for t in k.split(" ")): n
                           for k, n in run["by_shape"].items()}
    if "total_s" not in run and "load_s" in run:
        run["total_s"] = run["load_s"] + run["validate_s"]
    return run


def engine_command(engine, shapes, data, syntax, args, jena):
    if engine == "jena":
        return jena.command(shapes, data)
    return [sys.executable, str(Path(__file__).resolve()), "--child", engine, str(shapes), str(data),
            syntax, "1" if args.advanced else "0"]


def differences(got, expected):
    """Lines naming every component whose count differs in total or for some shape, with the
    shapes and kinds of fault behind it."""
    lines = []
    got_c, got_s = got.get("by_component", {}), got.get("by_shape", {})
    for c in sorted(set(got_c) | set(expected["by_component"])):
        shapes = []
        for key in sorted(k for k in set(got_s) | set(expected["by_shape"]) if k.endswith(" " + c)):
            g, e = got_s.get(key, 0), expected["by_shape"].get(key, 0)
            if g != e:
                faults = ", ".join(f"{f} {n}" for f, n in expected["faults"].get(key, {}).items())
                shapes.append(f"      {key.split(' ')[0]}: {g} vs {e}" + (f"  [{faults}]" if faults else ""))
        g, e = got_c.get(c, 0), expected["by_component"].get(c, 0)
        if shapes or g != e:
            lines += [f"    {c}: {g} reported, {e} expected"] + shapes
    return lines


def sparql_ignored(got, expected):
    """The SPARQL-based components of which an engine reports no result although some are due."""
    return sorted(c for c in workload.SPARQL_ONLY
                  if expected["by_component"].get(c) and not got.get("by_component", {}).get(c))


def parse_size(text):
    scale = {"k": 1_000, "M": 1_000_000}.get(text[-1], 1)
    return int(float(text[:-1] if text[-1] in "kM" else text) * scale)


def prepare(size_text, args, seed=None):
    seed = args.seed if seed is None else seed
    directory = Path(args.work) / f"{size_text}-p{args.share}-s{seed}"
    if not (directory / "expected.json").exists():
        start = time.perf_counter()
        summary = workload.generate(directory, parse_size(size_text), args.share, seed,
                                    ("nt", "ttl"))
        print(f"generated {summary['triples']} triples in {directory} "
              f"({time.perf_counter() - start:.1f} s)", flush=True)
    return directory, json.loads((directory / "expected.json").read_text())


def figure(value):
    return f"{value:8.2f}" if isinstance(value, (int, float)) else f"{'-':>8}"


def report_row(engine, variant, run):
    status = run.get("skipped") or run.get("unavailable") or run.get("error") or run.get("partial") or ""
    row = (f"  {engine:8} {variant:6} {figure(run.get('shapes_s'))} {figure(run.get('load_s'))} "
           f"{figure(run.get('validate_s'))} {figure(run.get('total_s'))} "
           f"{figure(run.get('load_cpu_s'))} {figure(run.get('validate_cpu_s'))} "
           f"{run.get('peak_mib', 0):9.0f} {figure(run.get('process_s'))} {figure(run.get('cpu_s'))} "
           f"{run.get('results', '-'):>8} {run.get('expected', '-'):>8}")
    return row + (f"  {status[:200]}" if status else "")


def benchmark(args):
    engines = [e for e in args.engines.split(",") if e]
    jena = Jena(args.work, args.jena_heap) if "jena" in engines else None
    if jena and jena.problem:
        print(f"jena: skipped, {jena.problem}")
    everything = []
    for size_text in args.sizes.split(","):
        directory, expected = prepare(size_text, args)
        pinned = f"; every engine on processor {args.cpu} alone" if args.cpu is not None else ""
        print(f"\n== {size_text}: {expected['triples']} triples, share {args.share}, seed {args.seed}; "
              f"load average {os.getloadavg()[0]:.1f}{pinned}")
        print(f"  {'engine':8} {'shapes':6} {'shapes s':>8} {'load s':>8} {'valid. s':>8} "
              f"{'load+val':>8} {'load cpu':>8} {'val. cpu':>8} {'peak MiB':>9} {'proc. s':>8} {'cpu s':>8} {'results':>8} "
              f"{'expected':>8}")
        notes, compared = [], 0
        for variant in args.variants.split(","):
            shapes = directory / VARIANT_SHAPES[variant]
            data = directory / f"data.{args.format}"
            for engine in engines:
                if engine == "jena" and jena.problem:
                    run = {"skipped": jena.problem}
                else:
                    run = normalise(run_child(
                        engine_command(engine, shapes, data, args.format, args, jena), args.timeout,
                        args.cpu))
                run["expected"] = expected[variant]["total"]
                ignored = sparql_ignored(run, expected[variant]) if "results" in run else []
                if variant == "sparql" and "sh:SPARQLConstraintComponent" in ignored:
                    run["skipped"] = "does not evaluate SPARQL-based constraints; figures not comparable"
                elif ignored:
                    run["partial"] = "no results of " + ", ".join(ignored)
                print(report_row(engine, variant, run), flush=True)
                if "results" in run and not run.get("skipped"):
                    compared += 1
                    lines = differences(run, expected[variant])
                    if lines:
                        notes.append(f"  {engine} {variant}: counts differ from the expected ones")
                        notes += lines
                everything.append({"size": size_text, "triples": expected["triples"],
                                   "variant": variant, "engine": engine,
                                   "load_average": os.getloadavg()[0], **run})
        if notes:
            print("\n".join(notes))
        elif compared:
            print("  every count matches the expected ones")
    if args.json:
        Path(args.json).write_text(json.dumps(everything, indent=1) + "\n")


# --- thread scaling -----------------------------------------------------------------------------------

def threads_child(argv):
    """One CompiledShapes; for each thread count n, n threads each validate a data text of its own
    at once. Prints wall times and speed-ups of throughput over one thread."""
    import threading
    shapes, counts, advanced, repeat, *datas = argv
    try:
        from vexilo_brakka import _native
        compiled = _native.CompiledShapes(Path(shapes).read_text(encoding="utf-8"), "ttl", None,
                                          advanced == "1", False, [])
        texts = [Path(d).read_text(encoding="utf-8") for d in datas]
        compiled.validate(texts[0], "nt", None, False, 100, 64, False, False, False, False, [], [], [])
    except (ImportError, NotImplementedError) as error:
        print(json.dumps({"unavailable": f"{type(error).__name__}: {error}"}))
        return
    out = {}
    for n in (int(c) for c in counts.split(",")):
        errors = []

        def work(text):
            try:
                compiled.validate(text, "nt", None, False, 100, 64, False, False, False, False,
                                  [], [], [])
            except Exception as error:  # reported, not raised in a thread
                errors.append(repr(error))

        best = None
        for _ in range(int(repeat)):
            threads = [threading.Thread(target=work, args=(texts[i % len(texts)],)) for i in range(n)]
            clock = Clock()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            wall, cpu = clock.lap()
            if best is None or wall < best["wall_s"]:
                best = {"wall_s": wall, "cpu_s": cpu, "errors": errors}
        out[n] = best
    print(json.dumps({"runs": out}))


def thread_scaling(args):
    counts = [int(c) for c in args.thread_counts.split(",")]
    for size_text in args.sizes.split(","):
        dirs = [prepare(size_text, args, seed)[0] for seed in range(args.seed, args.seed + max(counts))]
        shapes = dirs[0] / VARIANT_SHAPES[args.variants.split(",")[0]]
        run = run_child([sys.executable, str(Path(__file__).resolve()), "--threads-child",
                         str(shapes), args.thread_counts, "1" if args.advanced else "0",
                         str(args.repeat), *[str(d / "data.nt") for d in dirs]], args.timeout)
        print(f"\n== thread scaling, {size_text} triples per thread, load average "
              f"{os.getloadavg()[0]:.1f}")
        if "runs" not in run:
            print(f"  ours: {run.get('unavailable') or run.get('error')}")
            continue
        base = run["runs"][str(counts[0])]["wall_s"] / counts[0]
        for n in counts:
            r = run["runs"][str(n)]
            speedup = n * base / r["wall_s"]
            print(f"  {n} threads: {r['wall_s']:7.2f} s wall, {r['cpu_s']:7.2f} s cpu, "
                  f"throughput {speedup:4.2f}x one thread"
                  + (f"; errors: {r['errors'][:2]}" if r["errors"] else ""))
        print(f"  peak memory {run['peak_mib']:.0f} MiB")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        return child_main(sys.argv[2:])
    if len(sys.argv) > 1 and sys.argv[1] == "--threads-child":
        return threads_child(sys.argv[2:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sizes", default="100k,1.2M", help="triples, e.g. 100k,1.2M,10M")
    parser.add_argument("--variants", default="core,sparql")
    parser.add_argument("--engines", default="ours,pyrudof,jena")
    parser.add_argument("--share", type=float, default=0.01)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--format", choices=("nt", "ttl"), default="nt")
    parser.add_argument("--work", default=str(HERE.parent / "build" / "validation-bench"))
    parser.add_argument("--timeout", type=float, default=3600)
    parser.add_argument("--jena-heap", default="16g")
    parser.add_argument("--advanced", action="store_true", help="compile our shapes with advanced=True")
    parser.add_argument("--json", help="also write every figure to this file")
    parser.add_argument("--cpu", type=int, help="run each engine on this one processor alone "
                        "(one-core figures; not with --threads)")
    parser.add_argument("--threads", action="store_true", help="thread scaling of our engine")
    parser.add_argument("--thread-counts", default="1,2,4,8")
    parser.add_argument("--repeat", type=int, default=3,
                        help="with --threads: runs of each thread count; the fastest is shown")
    args = parser.parse_args()
    if args.threads:
        thread_scaling(args)
    else:
        benchmark(args)


if __name__ == "__main__":
    main()
