// A converter file that reaches into the editor's screens: refused too.
#include "screen/message.h"
