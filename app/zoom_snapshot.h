// The zoom tool's preview snapshot: the path of the file it wrote, so that the shutdown deletes exactly
// that file and never a user's picture of the same name. (Least form: the tool comes later; empty until
// it records a path.)
#pragma once

#include <string>

extern std::string zoom_snapshot_path;
