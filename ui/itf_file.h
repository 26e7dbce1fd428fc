// The interface files (only what the settings files need so far).
#pragma once

// The number of the interface file the program reads ("quilva%d.itf").
extern int itf_number;
