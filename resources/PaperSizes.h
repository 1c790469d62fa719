// The strings of the paper size codes of a status reply, shared by the status window and
// the decoded status so that both name a tray's paper alike. Header-only: the resource
// numbers are the language modules' contract.
#pragma once

// The string of a paper size code, 0 when the table has none.
inline unsigned PaperSizeTextId(unsigned code) {
    static const unsigned short kTable[][2] = {
        {0, 1520}, {13, 1501}, {14, 1502}, {15, 1503}, {16, 1504},
        {24, 1505}, {25, 1506}, {30, 1507}, {31, 1508}, {32, 1509},
        {33, 1510}, {34, 1511}, {35, 1512}, {36, 1513}, {37, 1514},
        {38, 1515}, {72, 1523}, {80, 1516}, {81, 1517}, {90, 1518},
        {91, 1519}, {255, 1521}, {75, 1524}, {77, 1536}, {92, 1525},
        {99, 1526}, {39, 1530}, {76, 1535}, {43, 1531}, {44, 1532},
        {52, 1533}, {53, 1534}, {60, 1527}, {64, 1528}, {66, 1529},
    };
    for (const auto& row : kTable)
        if (row[0] == code) return row[1];
    return 0;
}
