#include "scene/shader_attach.h"

// Reading the shader file and attaching its graph come with the shader-file reader; until then a
// material keeps the graph it has.
void traite_block_map(material*, int) {}
