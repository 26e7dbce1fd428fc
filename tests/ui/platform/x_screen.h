// A rectangle of an X server's screen as xwd and netpbm read it back, 0x00RRGGBB row by row: how the tests
// that run a built program on a private server compare its windows with a headless run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/render/decoded_picture.h"
#include "tests/ui/platform/run_tool.h"

// Empty when a tool fails or the screen does not hold the rectangle; the shot's files go into `folder`.
inline std::vector<uint32_t> x_screen_rect(const std::string& xwd, const std::string& xwdtopnm,
                                           const std::string& display, const std::string& folder, int x0, int y0,
                                           int width, int height) {
    const std::string shot_xwd = folder + "/shot.xwd", shot_ppm = folder + "/shot.ppm";
    const tool_result shot = run_tool({xwd, "-root", "-silent", "-display", display, "-out", shot_xwd});
    if (!shot.ran || shot.status != 0) return {};
    if (run_command(xwdtopnm + " '" + shot_xwd + "' > '" + shot_ppm + "'") != 0) return {};
    auto p = read_netpbm(shot_ppm);
    if (!p || p->width < x0 + width || p->height < y0 + height) return {};
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const pixel32 c = p->at(x0 + x, y0 + y);
            out.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    return out;
}
