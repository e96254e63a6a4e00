#include "tools/card/dope.h"
