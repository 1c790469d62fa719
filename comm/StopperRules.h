// Which status the window shows while a status stopper holds after a command. Pure rules;
// CStatusStopper feeds them from status objects.
#pragma once

// Severity ranks: an error outranks a warning, which outranks anything else.
enum { STOPPER_RANK_OTHER = 0, STOPPER_RANK_WARNING = 1, STOPPER_RANK_ERROR = 2 };

// 1 when status a ranks above b, -1 below, 0 equal. Two warnings of different
// notification items: the one of item 4 ranks higher.
int RankStatus(int severityA, int itemA, int severityB, int itemB);

enum StopperVerdict { STOPPER_KEEP = 0, STOPPER_ACCEPT = 1, STOPPER_ACCEPT_AND_CANCEL = 2 };

// kind: the stopper's kind; differs: the new status is not the saved one (by Compare or
// the detail words); rank: RankStatus of the new status against the saved one.
StopperVerdict DecideStopper(int kind, bool differs, bool popupDue, int layoutType, int rank);
