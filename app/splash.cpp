#include "app/splash.h"

int app_splash_close_calls = 0;
int app_about_open_calls = 0;

void app_splash_open() {}
void app_splash_close() { ++app_splash_close_calls; }
void app_about_open() { ++app_about_open_calls; }
