// A status object as "key=value" lines, one per line in a fixed order, for support
// tools and tests that compare what the program made of a reply.
#pragma once
#include <string>

#include "status/StatusObject.h"

std::string FormatStatusObjectFields(const CStatusObject& status);
