// The live view's PTZ control: the button notices, the command table of the
// chosen protocol and the commands sent between live pictures. A held
// button repeats its move after every live picture; its release sends the
// stop a configured number of times, on every path, so the camera stops.
#include "kit/lang.h"
#include "platform/ui/msgbox.h"
#include "viewer/common/dvr_model.h"
#include "viewer/common/format_text.h"
#include "viewer/live/corvane_view.h"
#include "viewer/live/ptz_file.h"
#include "viewer/live/ptz_protocols.h"

namespace viewer {

namespace {
constexpr std::uint32_t kMaxScale = 10;
}  // namespace

void CCorvaneView::OnSkinButtonPress(int code, int pressed) {
  if (code == IDC_SCALE_PLUS || code == IDC_SCALE_MINUS) {
    if (pressed != 0) return;
    if (code == IDC_SCALE_PLUS && m_shared.scale < kMaxScale) ++m_shared.scale;
    if (code == IDC_SCALE_MINUS && m_shared.scale > 1) --m_shared.scale;
    m_staticScale.SetWindowText(FormatText("%d", int(m_shared.scale)));
    return;
  }
  OnPtzEvent(code, pressed);
}

void CCorvaneView::OnPtzEvent(int code, int pressed) {
  if (code == PTZ_CODE_CAM_PLUS || code == PTZ_CODE_CAM_MINUS) return;
  if (pressed == 1) {
    // A new press cuts a running stop sequence short.
    if (m_nPtzStopCount != 0) m_shared.ptzPending = m_nPtzStopCount = 0;
    m_shared.ptzPending = PtzTypeFromCode(code);
    if (m_shared.ptzPending <= 0) m_shared.ptzPending = m_nPtzStopCount = 0;
    m_byPtzMoveCamera = m_byPtzCamera;
  } else if (pressed == 0) {
    m_shared.ptzPending = PTZ_STOP_PENDING;
    m_nPtzStopCount = m_nMaxStopCount > 0 ? m_nMaxStopCount : 0;
  }
}

void CCorvaneView::OnSkinButtonState(int code, int on) {
  if (m_bRotating || on != 1) return;
  if (code == PTZ_CODE_CAM_PLUS) m_byPtzCamera = std::uint8_t((m_byPtzCamera + 1) % 4);
  if (code == PTZ_CODE_CAM_MINUS) m_byPtzCamera = std::uint8_t((m_byPtzCamera + 3) % 4);
  DrawPtzCamera();
  BuildPtzTable();
}

void CCorvaneView::OnSkinButtonCancel() { EndPtzPresses(); }

void CCorvaneView::EndPtzPresses() {
  for (auto& b : m_btnPtz) b.EndPress();
  for (kit::CSkinButton* b : {&m_btnZoomIn, &m_btnZoomOut, &m_btnFocusIn, &m_btnFocusOut}) b->EndPress();
}

void CCorvaneView::ClearPtzTable() {
  viewer::ClearPtzTable(m_ptzTable);
  m_nPtzTableType = -1;
}

void CCorvaneView::BuildPtzTable() {
  const int type = m_shared.options.ptzType;
  // Another protocol's commands must never reach this one's camera.
  if (type != m_nPtzTableType) ClearPtzTable();
  m_nPtzTableType = type;
  if (EncodeBuiltInPtz(m_ptzTable, type, m_byPtzCamera)) return;
  m_strPtzFile = PtzFilePath(type).string();
  LoadPtzFile(m_strPtzFile);
}

void CCorvaneView::LoadPtzFile(const std::string& path) {
  if (viewer::LoadPtzFile(path, m_ptzTable) == PtzFileStatus::kMissing) OnPtzFileMissing();
}

void CCorvaneView::OnPtzFileMissing() {
  // The box would swallow the release of a held button: end the press first.
  EndPtzPresses();
  plat::MessageBox(this, kit::ReadLangString("ERR_MSG", "MSG_023", "Can't not open file!!"), "Message");
}

void CCorvaneView::SendPtzSlot(int camera, int slot) {
  if (!m_pLink || camera < 0 || camera >= kPtzCameras || slot < 0 || slot >= kPtzSlotsPerCamera) return;
  const PtzCommandSlot& s = m_ptzTable[std::size_t(camera)][std::size_t(slot)];
  const int n = s.length < 0 ? 0 : (s.length > kPtzCommandBytes ? kPtzCommandBytes : s.length);
  m_pLink->SendPtzBytes(s.bytes.data(), std::size_t(n));
}

void CCorvaneView::SendPendingPtz() {
  if (!m_pLink) return;
  const PtzProtocolRow* protocol = FindPtzProtocol(m_shared.options.ptzType);
  const bool splitsDiagonal = protocol && protocol->splitsDiagonal;
  if (m_shared.ptzPending == PTZ_STOP_PENDING) {
    if (m_nPtzStopCount <= 0) {
      m_shared.ptzPending = m_nPtzStopCount = 0;
      return;
    }
    // The stop goes to the camera that moved, even when the address changed since.
    const int c = m_byPtzMoveCamera;
    const auto sendStop = [&](int axisType) {
      if (protocol && protocol->encodeStop) protocol->encodeStop(m_ptzTable, c, axisType);
      SendPtzSlot(c, PTZ_STOP);
    };
    PtzAxes axes;
    if (m_shared.modelCode == kDvrModelJpeg) {
      m_pLink->SendPtzCommand(std::uint32_t(c), std::uint32_t(DvrPtzActionFor(PTZ_STOP)));
    } else if (splitsDiagonal && SplitPtzDiagonal(m_nPtzLastMove, axes)) {
      sendStop(axes.tilt);
      sendStop(axes.pan);
    } else {
      sendStop(m_nPtzLastMove);
    }
    --m_nPtzStopCount;
    return;
  }
  const int c = m_byPtzCamera;
  const int p = m_shared.ptzPending;
  if (m_shared.modelCode == kDvrModelJpeg) {
    if (const int action = DvrPtzActionFor(p); action >= 0) {
      m_byPtzMoveCamera = std::uint8_t(c);
      m_pLink->SendPtzCommand(std::uint32_t(c), std::uint32_t(action));
    }
    return;
  }
  if (p < 0 || p >= kPtzSlotsPerCamera || c >= kPtzCameras) return;
  if (m_ptzTable[c][std::size_t(p)].length == 0) return;
  m_nPtzLastMove = p;
  m_byPtzMoveCamera = std::uint8_t(c);
  PtzAxes axes;
  if (splitsDiagonal && SplitPtzDiagonal(p, axes)) {
    SendPtzSlot(c, axes.pan);
    SendPtzSlot(c, axes.tilt);
  } else {
    SendPtzSlot(c, p);
  }
}

}  // namespace viewer
