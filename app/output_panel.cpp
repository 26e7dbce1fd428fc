#include "app/output_panel.h"

#include <utility>

#include "materials/panels.h"

render_settings output_panel_copy{};
render_settings output_panel_undo{};

void output_panel_snapshot() { output_panel_undo = output_panel_copy; }

void output_panel_revert() { std::swap(output_panel_copy, output_panel_undo); }

void output_count_lists() {}
void output_panel_open(int) { panel_claim(panel_output); }

void output_panel_close(window_rec*) {}
