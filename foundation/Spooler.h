// What the spooler knows of a printer (level-2 information), for the start sequence, the
// printer list and the ordering program.
#pragma once
#include <string>

struct SPrinterDetails {
    std::string driver;
    std::string port;
    std::string printProcessor;
};

enum class SpoolerAnswer {
    CannotOpen,  // no such printer, or no access to it
    Unreadable,  // it opens, but its information cannot be had
    Read,
};

SpoolerAnswer ReadPrinterDetails(const char* printer, SPrinterDetails& out);
