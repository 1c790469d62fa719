// SViewStatus: what the status window's sections show of one status, taken from the
// status object in one go so that the sections read plain data.
#pragma once
#include <string>
#include <vector>

enum { VIEW_BLOCK_SIZE = 102 };

// Byte offsets in the decoded reply block that the sections read.
enum {
    VIEW_MODE = 14,
    VIEW_TONER = 21,
    VIEW_SECOND = 22,
    VIEW_PAPER_SIZE = 24,
    VIEW_PAPER_LEVEL = 28,
    VIEW_TRAY = 32,
    VIEW_JOB_RELATION = 101,
};

// Display flag bits the sections read.
enum : unsigned {
    DISPLAY_TONER_BLINK = 0x00010000,
    DISPLAY_SECOND_LOW = 0x00100000,
};

struct SPictureView {
    int printerBitmap = 0;
    int statusIcon = 0;
    unsigned iconKey = 0;
    std::vector<int> overlays;
    unsigned overlayKey = 0;
    bool blink = false;       // the status icon alternates with the blink-off icon
};

struct SViewStatus {
    int statusNumber = 0;
    std::string message;      // lines separated by "\r\n" or "\n"
    std::string detail;
    std::string jobHost;      // empty when the printer names no computer
    unsigned buttonInfo = 0;
    int jobFigure = 0;
    int printingState = 0;    // 0 no data, 1 not printing, 2 printing, 3 held
    unsigned statusFlags = 0;
    unsigned displayFlags = 0;
    bool hasData = false;
    unsigned char block[VIEW_BLOCK_SIZE] = {};
    SPictureView picture;
};
