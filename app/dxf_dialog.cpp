#include "app/dxf_dialog.h"

#include <utility>

dxfdlg_state_rec dxfdlg_state;

void dxfdlg_snapshot() { dxfdlg_state.undo = dxfdlg_state.working; }

void dxfdlg_revert() { std::swap(dxfdlg_state.working, dxfdlg_state.undo); }
