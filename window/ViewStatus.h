// SViewStatus: what the status window's sections show of one status, taken from the
// status object in one go so that the sections read plain data.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "status/DecodedStatus.h"
#include "status/StatusData.h"

// The sections read a copy of the decoded reply block, at the offsets of its one layout.
enum { VIEW_BLOCK_SIZE = STATUS_BLOCK_SIZE };
enum {
    VIEW_MODE = offsetof(StatusDataBlock, mode),
    VIEW_TONER = BLOCK_TONER_LEVEL,
    VIEW_SECOND = BLOCK_SECOND_LEVEL,
    VIEW_PAPER_SIZE = BLOCK_PAPER_SIZE,
    VIEW_PAPER_LEVEL = BLOCK_PAPER_LEVEL,
    VIEW_TRAY = BLOCK_TRAY_CODE,
    VIEW_JOB_RELATION = offsetof(StatusDataBlock, jobRelation),
};
static_assert(VIEW_MODE == 14 && VIEW_JOB_RELATION == 101, "the block layout the view was written for");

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
    // What the level bytes cannot say: a level without a number (Known for a number).
    ELevelState tonerState = ELevelState::Known;
    ELevelState secondState = ELevelState::None;
    ELevelState paperState = ELevelState::Known;
    // A printer's own supply list (each toner by its colour, the drum, the waste box...),
    // empty for a printer that tells none: its window stays as the reply makes it.
    std::vector<SDecodedSupply> supplies;
    SPictureView picture;
};
