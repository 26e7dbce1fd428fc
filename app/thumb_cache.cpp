#include "app/thumb_cache.h"

void app_thumb_cache_forget(const texture*) {}
void app_thumb_cache_clear() {}
