#include "rules/RuleText.h"
