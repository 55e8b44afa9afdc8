#pragma once
// The shape of a generated registry: which OIDs exist, their record numbers, what each record
// holds, the RA names, and the OIDs the benchmarks work on. Nothing here touches a file.

#include <cstdint>
#include <string>
#include <vector>

namespace nodaria::bench {

struct GenNode {
    int parent = -1; // index in RegistryShape::nodes; -1 for the root
    int depth = 0;
    std::string oid; // empty for the root
    std::int32_t fileNo = 0;
    std::vector<int> children; // ascending arcs
    bool rich = false;         // ASN.1 identifiers and a description
    int ra = -1;               // index in RegistryShape::raNames, -1 for none
    bool draft = false;
    bool unil = false;
    int created = 0;  // days since 2015-01-01
    int updated = -1; // days since 2015-01-01, -1 for none
};

struct RegistryShape {
    std::vector<GenNode> nodes;       // nodes[0] is the root; the rest in creation order
    std::vector<std::string> raNames; // RA i has record number i + 1
    // Indices in nodes, -1 where the registry is too small to have one:
    int bigArc = -1; // 1.3.6.1.4.1, with a fifth of all OIDs as children
    int leaf = -1;   // a leaf with ASN.1 identifiers, a description and an RA, some levels down
    int inner = -1;  // an OID with a handful of children, not on the path to the big arc
};

// How the OIDs of a generated registry are arranged.
enum class Shape {
    // 1.3.6.1.4.1 with a fifth of all OIDs as children, the rest in random subtrees up to ten
    // levels deep: the registry of every benchmark.
    Mixed,
    // Only the path to 1.3.6.1.4.1, and below it child after child with three children of two
    // children each, ten OIDs apiece (the last child may have fewer below it): the shape of a
    // real enterprise arc.
    Enterprise,
};

// oidCount OIDs below the root and raCount RAs; same arguments, same shape.
RegistryShape ShapeRegistry(int oidCount, int raCount, Shape shape = Shape::Mixed);

} // namespace nodaria::bench
