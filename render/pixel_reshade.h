// Pixel re-shading (only what the settings files need so far).
#pragma once

// The switches of the interactive render.
extern int view_raytracing;
extern int view_shadows;
extern int view_transparency;
