// Value noise: a fixed lattice of 256 pseudo-random integers, a five-octave turbulence sum over it, and a
// periodic 1-D noise read from a table a node carries. All pure functions of their inputs and the table,
// so a scene shades alike on every run and in both programs.
#pragma once

#include <array>
#include <cstdint>

// The classic linear congruential generator seeded with 27, coded here rather than taken from the C
// library, whose generator differs between systems.
extern std::array<int32_t, 256> noise_table;

// The period (number of values) that tree_turbulence_noise reads; the tree evaluation sets it per call.
extern int32_t turb_table_period;

// The table is also built before main; the call stays for the start-up order.
void noise_init();

// Lattice value noise. A coordinate's cell is its truncation, minus one when its sign bit is set, so an
// exact negative integer n lies in cell n - 1 with fraction 1. Cells beyond 32 bits saturate.
double noise_value(double x, double y, double z);
double noise_turbulence(double x, double y, double z);
// Cubic noise over `values` with period turb_table_period (0 gives 0); even in x.
double tree_turbulence_noise(double x, const float* values);
