#include "tools/card/profiles_command.h"

#include <gtest/gtest.h>

int placeholder_profiles = 0;
