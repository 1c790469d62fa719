// What the view reads of a status object, taken in one go.
#include "window/DialogView.h"

#include <algorithm>
#include <cstring>
#include <vector>

// winerror.h defines SEVERITY_ERROR, which the status object names as a constant.
#undef SEVERITY_ERROR
#include "status/DecodedStatusOf.h"
#include "status/StatusObject.h"

namespace {
// Errors and warnings carry display flag 1: their status icon blinks.
const uint32_t kDisplayBlink = 0x1;
}  // namespace

void MakeViewStatus(CStatusObject& status, HMODULE module, SViewStatus* out) {
    SViewStatus& v = *out;
    v = SViewStatus{};
    v.statusNumber = status.StatusNumber();

    std::vector<char> buffer(1024, '\0');
    status.GetMessage(module, buffer.data(), static_cast<int>(buffer.size()));
    buffer.back() = '\0';
    v.message = buffer.data();
    std::fill(buffer.begin(), buffer.end(), '\0');
    status.GetDetailText(module, buffer.data(), static_cast<int>(buffer.size()));
    buffer.back() = '\0';
    v.detail = buffer.data();

    v.jobHost = status.JobHostName();
    v.buttonInfo = status.GetButtonInfo(&v.jobFigure);
    v.printingState = status.GetPrintingState();
    v.statusFlags = status.StatusFlags();
    v.displayFlags = status.GetDisplayFlags();
    StatusDataBlock block{};
    v.hasData = status.GetReplyData(&block) != 0;
    if (v.hasData) {
        std::memcpy(v.block, &block, sizeof v.block);
        // The levels as every face reads them.
        const SDecodedStatus d = DecodeStatus(status, ModuleStringLoader(module));
        if (const SDecodedSupply* toner = d.Toner()) v.tonerState = toner->level.state;
        v.secondState = d.Drum() ? d.Drum()->level.state : ELevelState::None;
        if (d.tray.present) v.paperState = d.tray.level.state;
    }

    if (std::unique_ptr<StatusPictureInfo> pic = status.GetPictureInfo()) {
        if (pic->pictureCount > 0) v.picture.printerBitmap = pic->pictures[0];
        if (pic->iconCount > 0) v.picture.statusIcon = pic->icons[0];
        v.picture.iconKey = static_cast<unsigned>(pic->iconKey);
        v.picture.overlays.assign(pic->parts, pic->parts + pic->partCount);
        v.picture.overlayKey = pic->partKey;
        v.picture.blink = (pic->displayFlags & kDisplayBlink) != 0;
    }
}

void CDialogView::ShowStatus(CStatusObject* status) {
    if (!status) return;
    SViewStatus view;
    MakeViewStatus(*status, m_module, &view);
    ShowStatus(view);
}
