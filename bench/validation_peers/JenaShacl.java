// Validates one data file against one shapes file with Jena's SHACL validator and prints one line
// of JSON: load and validation times, the number of sh:result triples of the report, and their
// numbers per sh:sourceConstraintComponent and per sh:sourceShape.
//
// Usage: java JenaShacl SHAPES DATA
import java.lang.management.ManagementFactory;
import java.util.Map;
import java.util.TreeMap;
import org.apache.jena.graph.Graph;
import org.apache.jena.graph.Node;
import org.apache.jena.graph.NodeFactory;
import org.apache.jena.graph.Triple;
import org.apache.jena.riot.RDFDataMgr;
import org.apache.jena.shacl.ShaclValidator;
import org.apache.jena.shacl.Shapes;
import org.apache.jena.shacl.ValidationReport;

public class JenaShacl {
  static final String SH = "http://www.w3.org/ns/shacl#";

  // CPU time of the whole process (every thread: JIT and garbage collection included).
  static long cpu() {
    return ((com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean())
        .getProcessCpuTime();
  }

  public static void main(String[] args) {
    long t0 = System.nanoTime();
    Shapes shapes = Shapes.parse(RDFDataMgr.loadGraph(args[0]));
    long t1 = System.nanoTime(), c1 = cpu();
    Graph data = RDFDataMgr.loadGraph(args[1]);
    long t2 = System.nanoTime(), c2 = cpu();
    ValidationReport report = ShaclValidator.get().validate(shapes, data);
    long t3 = System.nanoTime(), c3 = cpu();
    Graph graph = report.getGraph();
    Node result = NodeFactory.createURI(SH + "result");
    Node component = NodeFactory.createURI(SH + "sourceConstraintComponent");
    Node shape = NodeFactory.createURI(SH + "sourceShape");
    Map<String, Integer> byComponent = new TreeMap<>();
    Map<String, Integer> byShape = new TreeMap<>();
    int results = 0;
    for (Triple t : graph.find(Node.ANY, result, Node.ANY).toList()) {
      results++;
      String c = one(graph, t.getObject(), component);
      byComponent.merge(c, 1, Integer::sum);
      byShape.merge(one(graph, t.getObject(), shape) + " " + c, 1, Integer::sum);
    }
    StringBuilder out = new StringBuilder();
    out.append("{\"shapes_s\": ").append((t1 - t0) / 1e9)
        .append(", \"load_s\": ").append((t2 - t1) / 1e9)
        .append(", \"validate_s\": ").append((t3 - t2) / 1e9)
        .append(", \"load_cpu_s\": ").append((c2 - c1) / 1e9)
        .append(", \"validate_cpu_s\": ").append((c3 - c2) / 1e9)
        .append(", \"triples\": ").append(data.size())
        .append(", \"conforms\": ").append(report.conforms())
        .append(", \"results\": ").append(results)
        .append(", \"by_component\": ").append(json(byComponent))
        .append(", \"by_shape\": ").append(json(byShape)).append("}");
    System.out.println(out);
  }

  static String one(Graph g, Node s, Node p) {
    var it = g.find(s, p, Node.ANY);
    if (!it.hasNext()) return "?";
    Node o = it.next().getObject();
    return o.isURI() ? o.getURI() : o.toString();
  }

  static String json(Map<String, Integer> m) {
    StringBuilder b = new StringBuilder("{");
    for (var e : m.entrySet()) {
      if (b.length() > 1) b.append(", ");
      b.append('"').append(e.getKey().replace("\\", "\\\\").replace("\"", "\\\""))
          .append("\": ").append(e.getValue());
    }
    return b.append('}').toString();
  }
}
