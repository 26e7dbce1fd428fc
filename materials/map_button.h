// The texture-mapping button at the foot of the material colour panel (window 1) and of the shader
// control panels: a strip reserved below the window's items, with a frame and a text from template window
// 199 added to the window's definition once, and the button from template item 7500 in it.
#pragma once

// The colour panel's window, when no window is named.
constexpr int map_button_default_window = 1;

// Before the window opens: its height grows by the strip's; the frame and text go into the definition once.
void map_button_reserve(int window = map_button_default_window);
// After the window opens: the button in the strip, when the strip was reserved and there is none yet.
void map_button_create(int window = map_button_default_window);
// The pictures of item 7501 while the current material has an own map, else those of item 7500.
void map_button_restyle();
void map_button_remove();
// The button's release: opens the mapping panel, unless the placement dialog is open.
void map_button_on_release(struct widget* w, int x, int y, int line);
// The strip's height: the taller of template items 7500 and 7502, plus 8.
int map_button_strip_height();
// The button while it exists, else null.
struct widget* map_button_widget();
