#include "scene/db_writer.h"

int save_as_needed = 0;
