// The cache of scaled pictures that the mode-9 view draws from texture images (only what the texture
// table needs so far: the cache itself comes with that view).
#pragma once

struct texture;

// Drops every scaled picture made from the texture; called before its pixels are freed. Nothing is cached
// yet, so nothing is dropped.
void app_thumb_cache_forget(const texture* source);
// Drops every scaled picture (before a fatal alert frees what it can). Nothing is cached yet.
void app_thumb_cache_clear();
