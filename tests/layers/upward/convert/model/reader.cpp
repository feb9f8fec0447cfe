// The model that reaches into a reader: the model uses neither readers nor
// writers.
#include "convert/read/readers.h"
