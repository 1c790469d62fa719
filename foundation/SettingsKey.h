// Finding a printer's settings key: the subkey of a list key under HKEY_CURRENT_USER whose
// "Name" value names the printer.
#pragma once
#include <cstddef>

#define PWT_KEY_LOCAL_LIST "software\\KARVO\\PWT3\\PWTData\\QRLTarget"

enum class NameMatch { IgnoreCase, ExactCase };

// Writes "<listKey>\<subkey>" of the first matching entry into out. 1 if found, 0 if the
// list key is missing, no entry matches or the path does not fit.
int FindSettingsKey(const char* listKey, const char* name, NameMatch match, char* out, size_t size);
