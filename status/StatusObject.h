// CStatusObject: the decoded state of one printer at one moment, and every decision the
// status window asks of it. Owned by whoever holds it; copies are deep. The decisions
// that read the user's choices go through the installed status environment.
//
// Include <windows.h> before this header: GetMessage is a macro there.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "status/StatusData.h"

#undef GetMessage  // a status message, not the Win32 message loop call

struct HINSTANCE__;
class CText;

// What the printer picture shows (drawn by the window's picture control).
struct StatusPictureInfo {
    const int32_t* pictures;  // printer picture IDs
    int pictureCount;
    const int32_t* icons;     // status icon IDs
    int iconCount;
    int32_t iconKey;          // the overlay ID
    const int32_t* parts;     // distinct part pictures (6010 and up), in extras order
    int partCount;
    uint32_t partKey;         // bit (ID - 6010) per part
    uint32_t displayFlags;

    // Storage the pointers above point into.
    int32_t picture;
    int32_t icon;
    int32_t partIds[STATUS_MAX_RECORDS];
};

// What the communication library adds to a reply it builds for a printer of another
// protocol, where the native layout has no place: level states and the printer's own
// words for a condition. Absent in a native printer's reply.
struct StatusReplyExtension {
    bool present = false;
    uint8_t tonerState = 0;   // kKxState* of kxapi/KxStatusReply.h
    uint8_t secondState = 0;
    uint8_t paperState = 0;
    std::string reason;       // shown in the detail text, empty none
    std::string model;        // the model the printer names at this poll (cut at 32 bytes)
    size_t modelLength = 0;   // its whole length; 0 when the printer named none
};
// Whether the extension's model is the configured one, byte for byte; true when the
// reply names no model (a native reply: its model is checked from the device ID).
bool ExtensionModelMatches(const StatusReplyExtension& e, const std::string& configured);
// The extension of a reply; absent unless the reply carries the library's mark.
StatusReplyExtension ReadReplyExtension(const uint8_t* reply, size_t size);

enum { PRINTING_NO_DATA = 0, PRINTING_IDLE = 1, PRINTING_ACTIVE = 2, PRINTING_HELD = 3 };
enum { STATUS_SEVERITY_NONE = 0, STATUS_SEVERITY_ERROR = 1, STATUS_SEVERITY_WARNING = 2 };

class CStatusObject {
public:
    // block null: a status without reply data.
    CStatusObject(const StatusDataBlock* block, const StatusRecordBlock& record,
                  std::vector<StatusRecordExtra> extras, std::vector<StatusItemNode> items);
    CStatusObject(const CStatusObject& other) = default;
    CStatusObject& operator=(const CStatusObject& other) = default;
    virtual ~CStatusObject() = default;

    // Plain access.
    bool HasData() const { return m_hasData != 0; }
    const StatusDataBlock& Block() const { return m_block; }
    const StatusRecordBlock& Record() const { return m_record; }
    const std::vector<StatusRecordExtra>& Extras() const { return m_extras; }
    const std::vector<StatusItemNode>& Items() const { return m_items; }
    int StatusNumber() const { return m_record.code; }
    uint32_t StatusFlags() const { return static_cast<uint32_t>(m_record.statusFlags); }

    // 1 if the object has a data block; with out given, first as GetReplyData.
    int HasReplyData(StatusDataBlock* out);
    // 0 without data block; else normalises the flag bytes 24 to 27 and copies the block.
    int GetReplyData(StatusDataBlock* out);
    int GetPrintingState() const;
    int GetSeverity() const;
    int GetNotifyItem() const;
    int IsPopupNeeded(int* sound) const;
    int IsNewPopup(const CStatusObject* other) const;
    int IsDailyPopupDue() const;
    int IsDailyLimitedPopupDue() const;
    int IsKeepAtClose() const;
    // 2 different status, 1 this one has something the other lacks, 0 same, -1 less.
    int Compare(const CStatusObject* other) const;
    int MergeFrom(const CStatusObject* other);
    int MergeCommon(const CStatusObject* other);
    uint32_t GetConsumablesLowBits() const;
    int GetAutoCommand(int* stopperKind) const;
    int GetJobFigure() const;
    uint32_t GetButtonInfo(int* figure) const;
    uint32_t GetDisplayFlags() const;
    std::unique_ptr<StatusPictureInfo> GetPictureInfo() const;
    // The job host name with trailing blanks and zero bytes cut; empty without data.
    std::string JobHostName() const;
    int GetStatusText(CText& out) const;
    int GetProtocolError(int* code) const;

    // Texts from the language module (null: the process's module).
    void GetMessage(HINSTANCE__* module, char* buffer, int capacity) const;
    int GetDetailText(HINSTANCE__* module, char* buffer, int capacity) const;
    void GetProtocolErrorText(CText& out) const;

    const StatusReplyExtension& Extension() const { return m_extension; }
    void SetExtension(const StatusReplyExtension& e) { m_extension = e; }
    // The library's failure code stored with a failure status (0 none): the texts of a
    // connection failure tell its cause by it.
    int LibraryCode() const { return m_libraryCode; }
    void SetLibraryCode(int code) { m_libraryCode = code; }

    // The switch to another status number (CStatusInfo::ChangeStatusInfo).
    void ReplaceRecord(const CStatusObject& from);
    StatusDataBlock& MutableBlock() { return m_block; }

private:
    int ChoiceOf(int code) const;

    int32_t m_hasData;
    StatusDataBlock m_block;
    StatusRecordBlock m_record;
    std::vector<StatusRecordExtra> m_extras;
    std::vector<StatusItemNode> m_items;
    StatusReplyExtension m_extension;
    int m_libraryCode = 0;
};
