#include "app/splash.h"

int app_splash_close_calls = 0;

void app_splash_close() { ++app_splash_close_calls; }
