/*
 * Turns the current scene into POV-Ray's scene language, runs the program on it and reads the
 * times it reports. Small helpers make text of vectors, colours and materials, and pov_write_scene
 * joins these in the order the language wants. It reads the global camera, lights, faces and
 * materials, so the scene must be in place first. pov_render works from files alone and needs the
 * scene file written before it.
 */
#include "pov_scene.h"

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/paged_array.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"

namespace {

constexpr const char* povray = "/usr/bin/povray";

// Numbers in the C locale, exact enough to place every vertex where ours is.
std::string num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}
std::string vec(const vec3& v) { return "<" + num(v.x) + "," + num(v.y) + "," + num(v.z) + ">"; }
std::string colour(const rgb_triple& c) {
    // Components from 0 to 255 become fractions of 1: 200 is written as 0.784313725.
    return "rgb <" + num(c.red / 255.0) + "," + num(c.green / 255.0) + "," + num(c.blue / 255.0) + ">";
}

// The material's shading when its tree is one leaf; a grey Lambert otherwise.
shading shade_of(const material& m) {
    if (m.tree && m.tree->kind == 'e') return static_cast<const tree_leaf*>(m.tree)->shade;
    shading s{};
    s.diffuse = {200, 200, 200};
    s.flags = SHADE_DIFFUSE;
    return s;
}

std::string texture_of(const material& m) {
    const shading s = shade_of(m);
    // The reflect flag decides first; such a material keeps a diffuse part only if its diffuse
    // flag is set as well. Ambient is written as 0 because POV-Ray's default would add light of
    // its own.
    if (s.flags & SHADE_REFLECT)
        return "texture { pigment { " + colour(s.diffuse) + " } finish { ambient 0 diffuse " +
               num(s.flags & SHADE_DIFFUSE ? 1 : 0) + " specular 0 phong 0 reflection { " + colour(s.reflection) +
               " } } }";
    return "texture { pigment { " + colour(s.diffuse) + " } finish { ambient 0 diffuse 1 specular 0 phong 0 } }";
}

double seconds_in(const std::string& log, const char* label) {
    // The log gives each time in words and then as plain seconds in brackets, so the number after
    // the first bracket past the label is taken. A missing label or bracket gives 0.
    const size_t at = log.find(label);
    if (at == std::string::npos) return 0;
    const size_t open = log.find('(', at);
    return open == std::string::npos ? 0 : std::strtod(log.c_str() + open + 1, nullptr);
}

} // namespace

bool pov_installed() { return access(povray, X_OK) == 0; }

bool pov_write_scene(const std::string& path, int width, int height) {
    std::ofstream out(path);
    // Keeps digit grouping of another locale out of the integers.
    out.imbue(std::locale::classic());
    const int depth = cur_render_settings.reflection_depth;
    // The camera ray counts as a level, so a reflection depth of 3 is written as 4. In the camera
    // block look_at comes last, since it turns the vectors given before it.
    out << "#version 3.7;\n"
        << "global_settings { assumed_gamma 1.0 max_trace_level " << depth + 1 << " }\n"
        << "camera { perspective location " << vec(cam_eye) << " sky " << vec(cam_up) << " up y right x*"
        << width << "/" << height << " angle " << num(cam_focal_angle) << " look_at " << vec(cam_target) << " }\n"
        << "background { " << colour(bg_top) << " }\n";
    for (int32_t i = 0; i < light_count; ++i) {
        const light& l = light_table[size_t(i)];
        if (!(l.flags & LIGHT_ON)) continue;
        out << "light_source { " << vec(l.pos) << " color " << colour(l.colour);
        if (l.kind == LIGHT_DIRECTIONAL) out << " parallel point_at " << vec(l.target);
        if (!l.shadows) out << " shadowless";
        out << " }\n";
    }
    // vm_last gives the index of the last element, hence the added 1; an array that does not exist
    // counts as empty.
    const int32_t vertices = scene_vertex_array ? vm_last(scene_vertex_array) + 1 : 0;
    const int32_t faces = scene_face_array ? vm_last(scene_face_array) + 1 : 0;
    out << "mesh2 {\n vertex_vectors { " << vertices;
    for (int32_t v = 0; v < vertices; ++v) out << ",\n  " << vec(vm_elem<scene_vertex>(scene_vertex_array, v)->pos);
    out << " }\n texture_list { " << material_count;
    for (int32_t m = 0; m < material_count; ++m) out << ",\n  " << texture_of(material_table[size_t(m)]);
    out << " }\n face_indices { " << faces;
    for (int32_t f = 0; f < faces; ++f) {
        const scene_face* face = vm_elem<scene_face>(scene_face_array, f);
        // The number after the vertices is an index into texture_list, which is why every material
        // is written above, in table order, even if no face uses it.
        out << ",\n  <" << face->v[0] << "," << face->v[1] << "," << face->v[2] << ">," << face->material;
    }
    out << " }\n}\n";
    return bool(out);
}

pov_result pov_render(const std::string& scene, const std::string& out, int width, int height) {
    pov_result r;
    const std::string log = out + ".log";
    std::ostringstream line;
    // POV-Ray reports its statistics on standard error, so that stream goes to the log.
    line << povray << " +I" << scene << " +O" << out << " +W" << width << " +H" << height
         << " -D -V +FT +WT1 -A -UA File_Gamma=1.0 > /dev/null 2> " << log;
    const int status = std::system(line.str().c_str());
    // An end by signal has no exit code and is given as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    r.parse_s = seconds_in(text.str(), "Parse Time:");
    r.bounding_s = seconds_in(text.str(), "Bounding Time:");
    r.trace_s = seconds_in(text.str(), "Trace Time:");
    return r;
}
