#include "app/dxf_dialog.h"

#include <utility>

#include "materials/panels.h"

dxfdlg_state_rec dxfdlg_state;

void dxfdlg_snapshot() { dxfdlg_state.undo = dxfdlg_state.working; }

void dxfdlg_revert() { std::swap(dxfdlg_state.working, dxfdlg_state.undo); }

void dxfdlg_open(int) { panel_claim(panel_dxf_options); }

void dxfdlg_close(window_rec*) {}
