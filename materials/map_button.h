// The texture-mapping button of the material panels (its strip is reserved before the panel's widgets are
// made). Nothing is shown yet: these do nothing until the mapping button is built.
#pragma once

void map_button_reserve();
void map_button_create();
void map_button_restyle();
void map_button_remove();
