#include "app/thumb_cache.h"

void app_thumb_cache_forget(const texture*) {}
