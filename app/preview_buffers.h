// The render view's buffers and figures for the view's size: the image, its scratch row and the numbers
// the renderer derives from view_width and view_height.
#pragma once

// Recomputes the figures and makes the image (view_height + 1 rows) and the scratch row anew, all grey.
// The paged memory must be up.
void app_size_preview_buffers();
// Gives both buffers back.
void app_free_preview_buffers();
