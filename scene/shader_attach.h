// Binding a material to the shader its shader file names.
#pragma once

struct material;

void traite_block_map(material* m, int mode);
