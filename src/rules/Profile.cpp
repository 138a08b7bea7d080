#include "rules/Profile.h"
