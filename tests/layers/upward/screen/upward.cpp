// A screen file that reaches up into files/: the layer check must refuse it.
#include "files/files.h"
