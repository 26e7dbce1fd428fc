// Walking a folder tree with a callback per file.
#pragma once

// Called with the full path of every file; the walk does not use the result.
using walk_callback = int (*)(const char* path);

// Reports the files of `folder` in the byte order of their upper-cased names, entering a sub-folder where
// it is listed when `recurse` is set. "." and "..", sub-folders whose names begin with '.', and symbolic
// links to folders are never entered. A folder that cannot be listed gives no call.
void win_walk_folder(const char* folder, walk_callback callback, int recurse);
