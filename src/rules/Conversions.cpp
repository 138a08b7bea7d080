#include "rules/Conversions.h"
