// The ray-acceleration structure's tuning (only what the settings files need so far).
#pragma once

extern int bsp_depth_limit; // octree depth, 2..7
extern int bsp_split_limit; // faces a leaf holds before it is split, 1..100

// Each clamps into its range and returns its argument as given.
int bsp_set_depth(int n);
int bsp_set_split(int n);
