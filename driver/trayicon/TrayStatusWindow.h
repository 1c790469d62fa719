// Whether the printer's monitor has a status window of its own for this user.
#pragma once
#include <string>

// Whether a status window of the printer's monitor is registered and alive for this
// user: shown, it already tells the user; hidden, it is the monitor that pops up.
bool HasStatusWindow(const std::string& model, const std::string& printer);
