#include "materials/map_button.h"

void map_button_reserve() {}
void map_button_create() {}
void map_button_restyle() {}
void map_button_remove() {}
