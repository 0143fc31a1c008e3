// The structural model of shapes; its types arrive with the shapes reader.
namespace shacl_structural_model {}
