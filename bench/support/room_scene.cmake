# The generated room scene with the scene builder it is made with, shared by the benchmarks and the tests;
# its objects go into whatever links it, ahead of the subsystem libraries it calls.
include_guard(GLOBAL)
add_library(qv_room_scene OBJECT ${CMAKE_SOURCE_DIR}/bench/support/room_scene.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/support/scene_builder.cpp)
target_include_directories(qv_room_scene PUBLIC ${CMAKE_SOURCE_DIR})
