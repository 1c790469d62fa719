// The driver key of the process's printer record: the path it carries, else the one its
// driver (or model) names.
#pragma once
#include <windows.h>

class CPrinterInfo;

// 1 with the path in out, 0 when the record names no driver.
int GetPrinterDriverKey(const CPrinterInfo* printer, char* out, DWORD size);
