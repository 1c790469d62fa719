/*
 * Holds the table that ties each consumable's registry value name to its string number, and two
 * text helpers that take null as empty text. COrderInfo fills orderTexts by the same index, so
 * moving a row here moves its text along with it.
 */
#include "order/OrderNames.h"

#include "resources/pwtres.h"

const COrderItem kOrderItems[ORDER_ITEM_COUNT] = {
    {"Toner", IDS_ORDER_TONER},
    {"Toner_Black", IDS_ORDER_TONER_BLACK},
    {"Toner_Cyan", IDS_ORDER_TONER_CYAN},
    {"Toner_Magenta", IDS_ORDER_TONER_MAGENTA},
    {"Toner_Yellow", IDS_ORDER_TONER_YELLOW},
    {"Photoconductor_Unit", IDS_ORDER_DRUM},
    {"Photoconductor_Unit_Black", IDS_ORDER_DRUM_BLACK},
    {"Photoconductor_Unit_Cyan", IDS_ORDER_DRUM_CYAN},
    {"Photoconductor_Unit_Magenta", IDS_ORDER_DRUM_MAGENTA},
    {"Photoconductor_Unit_Yellow", IDS_ORDER_DRUM_YELLOW},
    {"Fuser_Unit", IDS_ORDER_FUSER},
    {"Waste_Toner_Collector", IDS_ORDER_WASTE_TONER},
    {"Transfer_Unit", IDS_ORDER_TRANSFER},
    {"Fuser_Oil_Roll", IDS_ORDER_FUSER_OIL},
};

std::string OrderMutexName(const char* printer) {
    std::string name = std::string("CO_Q_sxxexe ") + (printer ? printer : "");
    // For example, the printer "\\srv\p1" gives "CO_Q_sxxexe //srv/p1".
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

std::string ReplaceFirstPlaceholder(const char* pattern, const char* value) {
    std::string text = pattern ? pattern : "";
    size_t at = text.find("%s");
    // The inserted value is not searched again: "Buy %s" with "50%s" gives "Buy 50%s".
    if (at != std::string::npos) text.replace(at, 2, value ? value : "");
    return text;
}
