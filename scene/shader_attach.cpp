#include "scene/shader_attach.h"

// Reading the shader file and attaching its graph come with the shader-file reader; until then a
// material keeps the graph it has.
void traite_block_map(material*, int) {}

// Resolving map textures comes with the texture files; until then the nodes keep no texture.
void db_load_map_textures() {}
