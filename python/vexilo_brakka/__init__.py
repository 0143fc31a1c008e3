"""Native SHACL validation engine."""
