#include "ui/itf_file.h"

int itf_number = 0;
