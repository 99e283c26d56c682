// The table of group kinds: which children a CsgGroup of each CsgKind holds, in index order, with
// their clip lists, the group's colour, reflectivity and bounding sphere.
#pragma once

#include <cstdint>

class CsgGroup;

// Fills an empty group with the children of `kind`, each created (and so drawing its id) in index
// order, then sets childCount, the clip lists, colour, reflectivity and boundRadiusSquared. The
// group's position must already be set. An unknown kind leaves the group empty.
void buildGroupKind(CsgGroup& group, int32_t kind);
