#include "app/slide_show.h"

int slide_delay = 5;
int slide_caption_mode = 0;

void slide_set_delay(int n) {
    if (n >= 0) slide_delay = n;
}

void slide_set_caption(int n) {
    if (n >= 0) slide_caption_mode = n;
}
