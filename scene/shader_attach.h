// Binding a material to the shader its shader file names.
#pragma once

struct material;

void traite_block_map(material* m, int mode);
// Resolves, registers and loads the texture of every queued map node.
void db_load_map_textures();
