// The installer's preview edges (only what the scene reader needs so far).
#pragma once

// Rebuilds the per-object edge lists from all triangles.
void inst_edge_list_build();
