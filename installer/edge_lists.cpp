#include "installer/edge_lists.h"

// The preview that draws the edges comes with the installer.
void inst_edge_list_build() {}
