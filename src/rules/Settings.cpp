#include "rules/Settings.h"
