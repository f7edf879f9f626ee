#include "test_platform.h"
