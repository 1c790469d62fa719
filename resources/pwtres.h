/*
 * Resource numbers and control IDs shared by the programs and the language
 * resource modules. The numbers are the contract between both sides: a
 * program loads a resource by number from whichever module the user's
 * language picked, so a number may never change meaning once it shipped.
 *
 * Plain #defines only, so that windres and the C++ compilers read the same
 * file. Standard IDs (IDOK 1, IDCANCEL 2, IDHELP 9) come from <windows.h>.
 */
#ifndef PWT_RESOURCES_PWTRES_H
#define PWT_RESOURCES_PWTRES_H

/* ------------------------------------------------------------------ */
/* Dialog templates                                                     */
/* ------------------------------------------------------------------ */
#define IDD_PREFERENCES             100 /* monitoring preferences */
#define IDD_STATUS                  102 /* status window, both sections */
#define IDD_ABOUTBOX                104
#define IDD_COMM_SETTINGS           106 /* communication settings */
#define IDD_PROGRESS                131 /* shown while an agent command runs */
#define IDD_ORDER                   150 /* where to order consumables */

/* ------------------------------------------------------------------ */
/* Accelerators and menu commands                                       */
/* ------------------------------------------------------------------ */
#define IDR_STATUS_ACCEL            90  /* accelerator table of the status window */
#define IDM_ABOUTBOX                912 /* system menu item of the status window */

/* ------------------------------------------------------------------ */
/* Status window (dialog 102)                                           */
/* ------------------------------------------------------------------ */
/* Commands that have no control of their own (reached by accelerator). */
#define IDC_SRVERR                  91  /* protocol error information box */

/* Status section: everything above the divider. */
#define IDC_PRINTER_PICTURE         210 /* printer picture with part overlays */
#define IDC_DETAIL_TEXT             212 /* read-only rich edit, detail message */
#define IDC_HOST_LABEL              213 /* label followed by the job's computer name */
#define IDC_DETAIL_BTN              214 /* owner-drawn arrow button */
#define IDC_TROUBLE_SHOOT_BTN       215 /* kept in the template, always hidden */
#define IDC_PRNCONTROL_BTN          217 /* first of the three control buttons */
#define IDC_PRNCONTROL_BTN_C        217
#define IDC_PRNCONTROL_BTN_B        218
#define IDC_PRNCONTROL_BTN_A        219
#define IDC_TROUBLE_SHOOT_LABEL     241 /* label of 215, always hidden */
#define IDC_STATUS_ICON             381
#define IDC_STATUS_MESSAGE          382 /* shown in a 12 point font */

/* The top of the divider ends the status section and starts the
 * consumables section. */
#define IDC_DIVIDER                 380

/* Consumables section: everything below the divider. */
#define IDC_ORDER_BTN               151
#define IDC_TRAY_LABEL              300
#define IDC_TRAY_LABEL2             301
#define IDC_TRAY_LINE               302
#define IDC_PAPER_SIZE              307
#define IDC_PAPER_LEVEL             312 /* level bar */
#define IDC_TONER_LABEL             330
#define IDC_TONER_ICON              331
#define IDC_TONER_TEXT              335
#define IDC_TONER_LEVEL             339 /* level bar */
#define IDC_TONER_TEXT2             351
#define IDC_SECOND_LABEL            363
#define IDC_SECOND_LEVEL            364 /* masked level bar through bitmap 585 */
/* A level without a number, in words, where its bar would be (shown instead of it). */
#define IDC_PAPER_LEVEL_TEXT        313
#define IDC_TONER_LEVEL_TEXT        340
/* The toner line of a colour printer: one short bar per toner or ink, made by the
   window in the toner bar's place (1700 the first, at most 16). */
#define IDC_TONER_COLOUR_FIRST      1700
#define IDC_TONER_COLOUR_COUNT      16
#define IDC_SECOND_LEVEL_TEXT       365

/* ------------------------------------------------------------------ */
/* Preferences (dialog 100)                                             */
/* ------------------------------------------------------------------ */
#define IDC_NOTIFY_LIST             200
#define IDC_SOUND_ICON              201
#define IDC_SOUND_CHECK             202
#define IDC_NOTIFY_DEFAULTS         203
#define IDC_TRAY_GROUP_ICON         204
#define IDC_TRAY_PICKER             205
#define IDC_TRAY_CHECK              206
#define IDC_TRAY_PICTURE            207
#define IDC_SHARE_CHECK             208
#define IDC_NOTIFY_GROUP            220
#define IDC_TRAY_GROUP              221
#define IDC_TRAY_TEXT1              222
#define IDC_TRAY_TEXT2              223
#define IDC_SERVICE_CHECK           270
#define IDC_SHARE_GROUP             271
#define IDC_COMM_SETTINGS_BTN       272

/* Communication settings (dialog 106) */
#define IDC_MAILSLOT_CHECK          390
#define IDC_ROUTER_CHECK            391

/* Progress (dialog 131) */
#define IDC_PROGRESS_TEXT           132
#define IDC_PROGRESS_ANIMATION      133

/* ------------------------------------------------------------------ */
/* About box (dialog 104)                                               */
/* ------------------------------------------------------------------ */
#define IDC_ABOUT_ICON              288
#define IDC_VER_PROFILE             289 /* profile version */
#define IDC_VER_ENVIRONMENT         290 /* file named by Q_SENV */
#define IDC_VER_MONITOR             291 /* this program */
#define IDC_VER_COMM                292 /* communication library */
#define IDC_VER_RECEIVER            293 /* file named by Q_SRCV */

/* ------------------------------------------------------------------ */
/* Ordering program (dialog 150)                                        */
/* ------------------------------------------------------------------ */
#define IDC_ORDER_PRINTER           154 /* text naming the printer */
#define IDC_ORDER_NOPOPUP           156 /* switches the automatic pop-up off */
#define IDC_ORDER_LIST              187 /* list of order places */
#define IDC_ORDER_OPEN              390 /* opens the order page */
#define IDC_ORDER_RUN               391 /* starts the Q_SRUN program */

/* ------------------------------------------------------------------ */
/* Strings                                                              */
/* ------------------------------------------------------------------ */
#define IDS_CAPTION                 1100 /* caption of message boxes */
#define IDS_NOTIFY_COL_ITEM         1120 /* notification list column titles */
#define IDS_NOTIFY_COL_CHOICE       1121
#define IDS_NOTIFY_ON               1122 /* choice 1 */
#define IDS_NOTIFY_OFF              1123 /* choice 0 */
#define IDS_DETAIL_BTN              1130
#define IDS_ABOUT_MENU              1131
#define IDS_SERVICE_CLEARED         1132
#define IDS_NOTIFY_DAILY            1134 /* choice 2 */
#define IDS_PROFILE_MISSING         1223
#define IDS_DEFAULT_INTERVAL        1340 /* seconds, as a decimal number */
#define IDS_FONT_FACE               1350 /* face of the detail and message fonts */
#define IDS_COMM_DENIED             1356 /* error -21 notice */
#define IDS_PREFS_TITLE             1360
#define IDS_DETAIL_SEPARATOR        1382 /* joins the entries of a detail list */

/* Paper sizes, looked up by the printer's paper size code. */
#define IDS_PAPER_A5                1501 /* code 13 */
#define IDS_PAPER_A4                1502 /* code 14 */
#define IDS_PAPER_B5                1503 /* code 15 */
#define IDS_PAPER_B4                1504 /* code 16 */
#define IDS_PAPER_LETTER            1505 /* code 24 */
#define IDS_PAPER_LEGAL             1506 /* code 25 */
#define IDS_PAPER_EXECUTIVE         1507 /* code 30 */
#define IDS_PAPER_LEDGER            1508 /* code 31 */
#define IDS_PAPER_STATEMENT         1509 /* code 32 */
#define IDS_PAPER_FOLIO             1510 /* code 33 */
#define IDS_PAPER_ENV_MONARCH       1511 /* code 34 */
#define IDS_PAPER_ENV_10            1512 /* code 35 */
#define IDS_PAPER_ENV_DL            1513 /* code 36 */
#define IDS_PAPER_ENV_C5            1514 /* code 37 */
#define IDS_PAPER_ENV_C4            1515 /* code 38 */
#define IDS_PAPER_A6                1516 /* code 80 */
#define IDS_PAPER_B6                1517 /* code 81 */
#define IDS_PAPER_POSTCARD          1518 /* code 90 */
#define IDS_PAPER_DBL_POSTCARD      1519 /* code 91 */
#define IDS_PAPER_NONE              1520 /* code 0 */
#define IDS_PAPER_CUSTOM            1521 /* code 255 */
#define IDS_PAPER_OTHER             1522 /* fallback when 1599 is empty */
#define IDS_PAPER_OFICIO            1523 /* code 72 */
#define IDS_PAPER_16K               1524 /* code 75 */
#define IDS_PAPER_ENV_9             1525 /* code 92 */
#define IDS_PAPER_ENV_6_3_4         1526 /* code 99 */
#define IDS_PAPER_A3                1527 /* code 60 */
#define IDS_PAPER_B5_ISO            1528 /* code 64 */
#define IDS_PAPER_ENV_B5            1529 /* code 66 */
#define IDS_PAPER_ENV_C6            1530 /* code 39 */
#define IDS_PAPER_8K                1531 /* code 43 */
#define IDS_PAPER_LETTER_PLUS       1532 /* code 44 */
#define IDS_PAPER_A4_PLUS           1533 /* code 52 */
#define IDS_PAPER_HALF_LETTER       1534 /* code 53 */
#define IDS_PAPER_FOOLSCAP          1535 /* code 76 */
#define IDS_PAPER_BANNER            1536 /* code 77 */
#define IDS_PAPER_UNKNOWN           1599 /* size code without entry */
#define IDS_PAPER_FIRST             1501
#define IDS_PAPER_LAST              1536

/* Printer control buttons */
#define IDS_BTN_A                   1650
#define IDS_BTN_B                   1651
#define IDS_BTN_CANCEL              1652

#define IDS_PROTOCOL_ERROR          1700 /* followed by " %02Xh" */

/* What the level bars, the printer picture and the status icon say to a screen reader
   (their window text; nothing of it is drawn) */
#define IDS_ACC_PAPER               1900 /* "%s" paper size, "%d" level in per cent */
#define IDS_ACC_TONER               1901 /* "%d" level in per cent */
#define IDS_ACC_TONER_UNKNOWN       1902
#define IDS_ACC_SECOND              1903 /* "%s" the consumable's label, "%d" per cent */
#define IDS_ACC_PICTURE             1904 /* "%s" the status message */
#define IDS_ACC_ICON_READY          1905 /* one per status icon 6000 to 6005, in order */
#define IDS_ACC_ICON_JAM            1906
#define IDS_ACC_ICON_COMM           1907
#define IDS_ACC_ICON_COVER          1908
#define IDS_ACC_ICON_PAPER          1909
#define IDS_ACC_ICON_ATTENTION      1910

/* Levels without a number, shown in the bar's place; the printer's own words for a
   condition, one line after the detail text; the status icon's tooltip line for
   consumables running low; the tray's name as the status window shows it. */
#define IDS_LEVEL_UNKNOWN           1911
#define IDS_LEVEL_SOME_LEFT         1912
#define IDS_LEVEL_UNRESTRICTED      1913
#define IDS_REASON_LINE             1914 /* "%s" the printer's words */
#define IDS_TRAY_RUNNING_LOW        1915 /* "%s" the consumables, as in the detail list */
#define IDS_TRAY_NAME               1916

/* The status icon program's menu. */
#define IDS_TRAY_MENU_SHOW          1950
#define IDS_TRAY_MENU_PREFS         1951
#define IDS_TRAY_MENU_ORDER         1952
#define IDS_TRAY_MENU_EXIT          1953
/* The status icon program's balloon for a printer that keeps dropping off the network. */
#define IDS_TRAY_FLAPPING           1954

/* Ordering program */
#define IDS_ORDER_CONFIRM_CAPTION   1800
#define IDS_ORDER_CONFIRM_TEXT      1801
#define IDS_ORDER_PRINTER           1803 /* holds "%s" for the printer name */
#define IDS_ORDER_TONER             1810 /* consumable names, rows 0 to 13 */
#define IDS_ORDER_TONER_BLACK       1811
#define IDS_ORDER_TONER_CYAN        1812
#define IDS_ORDER_TONER_MAGENTA     1813
#define IDS_ORDER_TONER_YELLOW      1814
#define IDS_ORDER_DRUM              1815
#define IDS_ORDER_DRUM_BLACK        1816
#define IDS_ORDER_DRUM_CYAN         1817
#define IDS_ORDER_DRUM_MAGENTA      1818
#define IDS_ORDER_DRUM_YELLOW       1819
#define IDS_ORDER_FUSER             1820
#define IDS_ORDER_WASTE_TONER       1821
#define IDS_ORDER_TRANSFER          1822
#define IDS_ORDER_FUSER_OIL         1823
#define IDS_ORDER_COL_ITEM          1824
#define IDS_ORDER_COL_PLACE         1825

/* Digit texts: string IDS_DIGIT_0 + n is the text of digit n. */
#define IDS_DIGIT_0                 2200
#define IDS_DIGIT_9                 2209

/* Notification item names */
#define IDS_ITEM_COMM_ERROR         3000 /* item 11 */
#define IDS_ITEM_STATUS_CHECK       3001 /* item 14 */
#define IDS_ITEM_PAPER              3002 /* item 4 */
#define IDS_ITEM_TONER_LOW          3003 /* item 7: condition bit 6, the toner */
#define IDS_ITEM_SUPPLIES_END       3004 /* item 9: bit 0 (second consumable) and bit 14 (toner nearly empty) */

/* Entries of the consumables-low detail list, named as the display rule shows them:
 * bit 0 paints the second consumable's bar red, bit 6 blinks the toner icon. */
#define IDS_LOW_SECOND              3010 /* condition bit 0 */
#define IDS_LOW_TONER               3011 /* condition bit 6 */

/* Status messages and detail texts: the message of a status record is
 * IDS_MSG_FIRST + n, its detail text IDS_DETAIL_FIRST + n. */
#define IDS_MSG_FIRST               3020
#define IDS_MSG_LAST                3055
#define IDS_DETAIL_FIRST            3060
#define IDS_DETAIL_LAST             3095
/* Statuses added for printers of other protocols, and the causes of a connection
 * failure: messages 3100 to 3109, their detail texts 3110 to 3119. */
#define IDS_MSG_MORE_FIRST          3100
#define IDS_MSG_MORE_LAST           3109
#define IDS_DETAIL_MORE_FIRST       3110
#define IDS_DETAIL_MORE_LAST        3119
#define IDS_MSG_NOT_FOUND           3105
#define IDS_MSG_NO_AGENT_ANSWER     3106
#define IDS_MSG_RESOLVE             3107
#define IDS_MSG_REFUSED             3108
#define IDS_MSG_CERT_CHANGED        3109

/* ------------------------------------------------------------------ */
/* Bitmaps                                                              */
/* ------------------------------------------------------------------ */
#define IDB_NOTIFY_STATES           400  /* 16 px images per choice, mask RGB(0,0,128) */
#define IDB_TRAY_NONE               500
#define IDB_TRAY_0                  501
#define IDB_TRAY_1                  502
#define IDB_TRAY_2                  503
#define IDB_SECOND_MASK             585  /* 60 x 15, transparent 0xFF00FF */
#define IDB_PRINTER_NORMAL          5000
#define IDB_PRINTER_ERROR           5001
#define IDB_PRINTER_WARNING         5002
/* Every bitmap also comes drawn for 150 % and 200 % screens, under its number plus
 * these offsets (the printer at 150 % is bitmap 15000). Icons need no numbers of their
 * own: each icon holds all its sizes. */
#define IDB_OFFSET_150              10000
#define IDB_OFFSET_200              20000

/* ------------------------------------------------------------------ */
/* Icons                                                                */
/* ------------------------------------------------------------------ */
#define IDI_TRAY_GROUP              611  /* 16 x 16 */
#define IDI_SOUND                   612  /* 16 x 16 */
#define IDI_PROGRAM                 621
#define IDI_TRAY_0                  700  /* 32 x 32 tray icon choices */
#define IDI_TRAY_1                  701
#define IDI_TRAY_2                  702
#define IDI_TONER                   730
#define IDI_BLINK_OFF               765  /* off phase of a blinking status icon */
#define IDI_TONER_BLINK             766  /* alternates with 730 */
#define IDI_STATUS_READY            6000
#define IDI_STATUS_JAM              6001
#define IDI_STATUS_COMM             6002
#define IDI_STATUS_COVER            6003
#define IDI_STATUS_PAPER            6004
#define IDI_STATUS_ATTENTION        6005
#define IDI_PART_TRAY               6010 /* part overlays, 75 x 60 */
#define IDI_PART_MANUAL_FEED        6011
#define IDI_PART_OUTPUT             6012
#define IDI_PART_COVER              6013
#define IDI_PART_TONER              6014
#define IDI_PART_DRUM               6015
#define IDI_PART_WASTE              6016

/* ------------------------------------------------------------------ */
/* Sounds (resource type "WAVE")                                        */
/* ------------------------------------------------------------------ */
#define IDW_COMM_ERROR              7000
#define IDW_ERROR                   7001

/* A printer's own supplies by name (the library's supply list): colour names as a label
   begins (2400 on) and within a sentence (2420 on), the kinds as a label (2440 on) and
   as the subject of a sentence (2460 on), a coloured toner's or ink's label and subject
   ("%s" its colour), the message of a supply's condition ("%s" the label for "low",
   the subject for the others) and its bar's spoken name. */
#define IDS_COLOUR_BLACK                   2400
#define IDS_COLOUR_CYAN                    2401
#define IDS_COLOUR_MAGENTA                 2402
#define IDS_COLOUR_YELLOW                  2403
#define IDS_COLOUR_RED                     2404
#define IDS_COLOUR_GREEN                   2405
#define IDS_COLOUR_BLUE                    2406
#define IDS_COLOUR_GRAY                    2407
#define IDS_COLOUR_LIGHT_CYAN              2408
#define IDS_COLOUR_LIGHT_MAGENTA           2409
#define IDS_COLOUR_PHOTO_BLACK             2410
#define IDS_COLOUR_BLACK_IN_TEXT           2420
#define IDS_COLOUR_CYAN_IN_TEXT            2421
#define IDS_COLOUR_MAGENTA_IN_TEXT         2422
#define IDS_COLOUR_YELLOW_IN_TEXT          2423
#define IDS_COLOUR_RED_IN_TEXT             2424
#define IDS_COLOUR_GREEN_IN_TEXT           2425
#define IDS_COLOUR_BLUE_IN_TEXT            2426
#define IDS_COLOUR_GRAY_IN_TEXT            2427
#define IDS_COLOUR_LIGHT_CYAN_IN_TEXT      2428
#define IDS_COLOUR_LIGHT_MAGENTA_IN_TEXT   2429
#define IDS_COLOUR_PHOTO_BLACK_IN_TEXT     2430
#define IDS_SUPPLY_TONER                   2440
#define IDS_SUPPLY_INK                     2441
#define IDS_SUPPLY_DRUM                    2442
#define IDS_SUPPLY_DEVELOPER               2443
#define IDS_SUPPLY_FUSER                   2444
#define IDS_SUPPLY_TRANSFER                2445
#define IDS_SUPPLY_WASTE_TONER             2446
#define IDS_SUPPLY_WASTE_INK               2447
#define IDS_SUPPLY_CLEANER                 2448
#define IDS_SUPPLY_STAPLES                 2449
#define IDS_SUPPLY_OTHER                   2450
#define IDS_SUPPLY_TONER_SUBJECT           2460
#define IDS_SUPPLY_INK_SUBJECT             2461
#define IDS_SUPPLY_DRUM_SUBJECT            2462
#define IDS_SUPPLY_DEVELOPER_SUBJECT       2463
#define IDS_SUPPLY_FUSER_SUBJECT           2464
#define IDS_SUPPLY_TRANSFER_SUBJECT        2465
#define IDS_SUPPLY_WASTE_TONER_SUBJECT     2466
#define IDS_SUPPLY_WASTE_INK_SUBJECT       2467
#define IDS_SUPPLY_CLEANER_SUBJECT         2468
#define IDS_SUPPLY_STAPLES_SUBJECT         2469
#define IDS_SUPPLY_OTHER_SUBJECT           2470
#define IDS_SUPPLY_COLOURED_TONER          2480
#define IDS_SUPPLY_COLOURED_INK            2481
#define IDS_SUPPLY_COLOURED_TONER_SUBJECT  2482
#define IDS_SUPPLY_COLOURED_INK_SUBJECT    2483
#define IDS_SUPPLY_MSG_LOW                 2484
#define IDS_SUPPLY_MSG_EMPTY               2485
#define IDS_SUPPLY_MSG_NEARLY_FULL         2486
#define IDS_SUPPLY_MSG_FULL                2487
#define IDS_SUPPLY_MSG_MISSING             2488
#define IDS_SUPPLY_MSG_WORN                2489
#define IDS_SUPPLY_MSG_WORN_OUT            2490
#define IDS_ACC_SUPPLY_FULLNESS            2491
#define IDS_ACC_SUPPLY_STATE               2492

#endif
