// The model's data tables. Nothing here is ever written: the driver binds each table by
// its exported name and reads it in place.
#include <windows.h>

#include "ModelData.h"

#define MODEL_EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr uint32_t kLandscape = 2;  // DMORIENT_LANDSCAPE

}  // namespace

MODEL_EXPORT const PaperOrientation PaperOriList[kPaperOrientationCount] = {
    {9, 0, 0},   {12, 0, kLandscape},  {13, 0, 0},          {8, 0, kLandscape},  {11, 0, 0},
    {1, 0, 0},   {6, 0, 0},            {5, 0, 0},           {7, 0, 0},           {14, 0, 0},
    {37, 0, 0},  {3, 0, kLandscape},   {220, 0, 0},         {60, 0, 0},          {20, 0, 0},
    {100, 0, 0}, {34, 0, 0},           {28, 0, 0},          {31, 0, 0},          {223, 0, kLandscape},
    {226, 0, kLandscape}, {239, 0, kLandscape}, {66, 0, kLandscape}, {256, 0, 0},
};
MODEL_EXPORT const uint32_t PaperOriListSize = sizeof PaperOriList / sizeof PaperOriList[0];

MODEL_EXPORT const int32_t nModelType = 1;
MODEL_EXPORT const int32_t nColorType = 1;
MODEL_EXPORT const int32_t nInterlanguageID = 1002;
MODEL_EXPORT const int32_t bNoOptionUnit = 1;
MODEL_EXPORT const int32_t nOffsetType = 0;
MODEL_EXPORT const int32_t bUseSubmissionID = 0;

MODEL_EXPORT const wchar_t szCometExistPattern[] = L"Q_LEST*.DLL";
MODEL_EXPORT const wchar_t szKXPrinter4RegKey[] = L"SOFTWARE\\KARVO\\KXPrinter4";

// The all-zero record ends the list; readers stop at a null subkey.
MODEL_EXPORT const RegistryRecord stRegInfoKXPrinter4[kComponentRecordCount + 1] = {
    {L"KXAPI4", L"Path", REG_SZ, L"KXAPI4.dll", 0},
    {L"KXAPI4\\OldKXAPIPorts", nullptr, REG_SZ, nullptr, 0},
    {L"SHARE4", L"Path", REG_SZ, L"KXPSHRE4.dll", 0},
    {L"SHARE4\\Env", nullptr, REG_SZ, nullptr, 0},
    {L"Relay4", L"AllowMonitoring", REG_DWORD, nullptr, 0},
    {L"Relay4", L"Path", REG_SZ, L"RELAY4.EXE", 0},
    {L"Relay4", L"NotUseMailSlot", REG_DWORD, nullptr, 0},
    {L"Relay4", L"Relay4Inf", REG_SZ, L"kxprly4.dat", 0},
    {L"Relay4\\Env", L"SS_KXRcvCmdTimeOut", REG_DWORD, nullptr, 40000},
    {nullptr, nullptr, 0, nullptr, 0},
};

// Read as exactly one record: the driver knows its length and expects no terminator.
MODEL_EXPORT const RegistryRecord stRegInfoPrinterData[1] = {
    {nullptr, L"KXPBIDIName", REG_SZ, L"KxpBidi.dll", 0},
};

// The module's own entry point: no C runtime is linked, so there is nothing else to set
// up, and the driver's threads need no notifications.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}
