// The fixture of tests that build their scene with the scene builder: the scene fixture's start-up state
// (messages, paged memory, empty arrays and tables) and an empty normal cache.
#pragma once

#include "../scene/scene_fixture.h"
#include "render/ray.h"
#include "scene_builder.h"

class built_scene_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        rt_clear_normal_cache();
    }
};
