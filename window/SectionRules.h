// The decisions of the status window's sections that depend only on numbers: which printer
// control buttons a status offers and where they go, and how the supply bytes of a status
// become bars and texts. The sections apply them to their controls.
#pragma once

// Button bits of a status (its button information).
enum : unsigned {
    BTN_OK = 0x10000,
    BTN_A = 0x20000,
    BTN_B = 0x40000,
    BTN_CANCEL = 0x80000,
    BTN_CONTROLS = 0xE0000,
    BTN_ANY = 0xF0000,
};

// Status flag: the printer itself handles cancelling this job, so the window adds no Cancel.
enum : unsigned { STATUS_FLAG_NO_ADDED_CANCEL = 0x00200000 };

struct SButtonInput {
    unsigned flags;        // the status's button information
    int jobFigure;
    int jobRelation;       // 0 none, 1 this computer's, 2 another computer's
    bool hasData;          // the status carries a decoded reply
    int printingState;     // 2 printing
    unsigned statusFlags;
};

struct SButtonDecision {
    unsigned flags;
    bool nativeCancel;     // the Cancel button is the status's own, not added by the window
    bool addedCancel;
};

SButtonDecision DecideButtons(const SButtonInput& in);

// Where the offered buttons go. The three control buttons are, from the left, 217, 218
// and 219; index 0..2 below means those.
struct SButtonPlan {
    bool okUsed;            // IDOK enabled and shown
    bool okDefault;
    unsigned roleAt[3];     // role bit held by each control; BTN_A, BTN_B, BTN_CANCEL
    bool used[3];           // the control shows its role's button
    int defaultIndex;       // control that becomes the default button, -1 none
    bool closeEnabled;      // the window's Close item
};

SButtonPlan PlanButtons(unsigned flags);

// String of a role's button text.
unsigned ButtonTextId(unsigned role);

// String of a paper size code, 0 when the code is not in the table.
unsigned PaperSizeStringId(unsigned code);

// A level byte of the status cut to a bar level.
int PaperLevel(unsigned char value);   // signed byte: negative counts as 0
int SupplyLevel(unsigned char value);  // above 100 counts as 100

enum TonerKind { TONER_HIDDEN, TONER_LEVEL, TONER_UNKNOWN };
struct STonerBar {
    TonerKind kind;
    int level;
};
STonerBar TonerBar(unsigned char value);
