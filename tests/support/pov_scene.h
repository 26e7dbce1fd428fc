// The current scene as a POV-Ray 3.7 scene, and Debian's POV-Ray run on it, so that our final images can be
// held against an independent renderer. Only what both model alike is written: the faces as one mesh2 with
// a texture per material (flat faces), Lambert materials (diffuse colour, no ambient, no highlight) and
// mirrors (reflection 1, no diffuse), point lights without fall-off and directional lights as parallel
// lights, shadows where our lights cast them, a uniform background, the camera with the focal angle across
// the image's width. The output is linear (assumed_gamma 1 and a file gamma of 1), not antialiased, traced
// by one thread into an uncompressed Targa file.
#pragma once

#include <string>

// True when Debian's POV-Ray is installed.
bool pov_installed();

// Writes the scene file; false when it could not be written.
bool pov_write_scene(const std::string& path, int width, int height);

struct pov_result {
    int status = -1;      // POV-Ray's exit status
    double parse_s = 0;   // its own figures, in seconds
    double bounding_s = 0;
    double trace_s = 0;
};
// Renders the scene file into `out` (a Targa file) in the current folder.
pov_result pov_render(const std::string& scene, const std::string& out, int width, int height);
