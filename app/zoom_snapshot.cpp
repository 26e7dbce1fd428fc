/*
 * Storage for the snapshot path, an empty string at program start.
 */
#include "app/zoom_snapshot.h"

std::string zoom_snapshot_path;
