// A reader that reaches into a writer: readers and writers use the model,
// never each other.
#include "convert/model/irc_art.h"
#include "convert/write/writers.h"
