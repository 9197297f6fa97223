#include "kit/skin_button.h"

#include "kit/skin_ini_reader.h"
#include "platform/gfx/dc.h"

namespace kit {

using namespace plat;

CSkinButton::CSkinButton() {
  IgnoreMessage(WM_CREATE);
  OnMessage(WM_DESTROY, [this](WPARAM w, LPARAM l) -> LRESULT {
    for (auto& image : m_images) image = Bitmap();
    return DefWindowProc(WM_DESTROY, w, l);
  });
  OnMessage(WM_PAINT, [this](WPARAM, LPARAM) -> LRESULT {
    if (m_nState < 0 || m_nState >= int(m_images.size())) return 0;
    const Bitmap& image = m_images[std::size_t(m_nState)];
    if (image.IsNull()) return 0;
    PaintDC dc(this);
    const Rect client = GetClientRect();
    dc.BitBlt(0, 0, client.Width(), client.Height(), image, 0, 0, SRCCOPY);
    return 0;
  });
  OnMessage(WM_ENABLE, [this](WPARAM w, LPARAM l) -> LRESULT {
    LRESULT r = DefWindowProc(WM_ENABLE, w, l);
    Invalidate(true);
    return r;
  });
  OnMessage(WM_MOUSEMOVE, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (!m_bEnabled) return 0;
    if (!m_bTracking) {
      TrackMouseLeave();
      m_bTracking = 1;
    }
    return DefWindowProc(WM_MOUSEMOVE, w, l);
  });
  OnMessage(WM_MOUSELEAVE, [this](WPARAM, LPARAM) -> LRESULT {
    m_bTracking = 0;
    // Leaving counts as the release: a pressed button completes its click.
    Release();
    return 0;
  });
  OnMessage(WM_LBUTTONDOWN, &CSkinButton::Press);
  OnMessage(WM_LBUTTONUP, [this](WPARAM w, LPARAM l) -> LRESULT {
    Release();
    return DefWindowProc(WM_LBUTTONUP, w, l);
  });
  // The space bar as on a push button: down presses, up clicks; a held key
  // repeats nothing.
  OnMessage(WM_KEYDOWN, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (w != VK_SPACE) return DefWindowProc(WM_KEYDOWN, w, l);
    if (!m_bSpaceHeld && !m_bPressed && m_bEnabled) {
      Press();
      m_bSpaceHeld = m_bPressed != 0;
    }
    return 0;
  });
  OnMessage(WM_KEYUP, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (w != VK_SPACE) return DefWindowProc(WM_KEYUP, w, l);
    // A press the mouse or the program ended meanwhile clicks no more.
    if (m_bSpaceHeld) {
      m_bSpaceHeld = false;
      if (m_bPressed) Release();
    }
    return 0;
  });
  // Losing the focus with the space bar down ends the press without a click.
  OnMessage(WM_KILLFOCUS, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (m_bSpaceHeld) {
      m_bSpaceHeld = false;
      EndPress();
    }
    return DefWindowProc(WM_KILLFOCUS, w, l);
  });
}

void CSkinButton::PressFromKey() {
  if (!m_bEnabled || m_bSpaceHeld) return;
  Press();
  Release();
}

// The window goes first: its WM_DESTROY handler still needs the images.
CSkinButton::~CSkinButton() { Destroy(); }

unsigned CSkinButton::SetImages(std::string_view normal, std::string_view down, std::string_view on,
                                std::string_view onReEnabled, std::string_view disabled, int code, int type) {
  m_nCode = code;
  m_nType = type;
  const std::string_view paths[5] = {normal, down, on, onReEnabled, disabled};
  unsigned failed = 0;
  for (std::size_t i = 0; i < m_images.size(); ++i) {
    m_images[i] = Bitmap();
    if (paths[i].empty() || paths[i] == "EMPTY") continue;
    if (!CSkinIniReader::LoadBitmapFile(m_images[i], paths[i])) failed |= 1u << i;
  }
  SetState(SKIN_STATE_NORMAL);
  return failed;
}

void CSkinButton::SetState(int state) {
  if (state == m_nState) return;
  Invalidate(true);
  m_nState = state;
}

void CSkinButton::EnableSkin(int enable) {
  // A press cut short by disabling still tells its release, or a PTZ move
  // started by it would never stop.
  if (!enable) EndPress();
  m_bEnabled = enable;
  if (!enable)
    SetState(SKIN_STATE_DISABLED);
  else if (m_nCheck == 1)
    SetState(SKIN_STATE_ON_REENABLED);
  else
    SetState(SKIN_STATE_NORMAL);
}

void CSkinButton::SetCheck(int check) {
  switch (m_nType) {
    case SKIN_TYPE_MOMENTARY:
      if (check == 1) {
        SetState(SKIN_STATE_DOWN);
        if (m_nCheck != 1) PostToParent(WM_SKIN_BUTTON_STATE, WPARAM(m_nCode), 1);
        m_nCheck = 1;
      } else {
        SetState(SKIN_STATE_NORMAL);
        if (m_nCheck != 0) PostToParent(WM_SKIN_BUTTON_STATE, WPARAM(m_nCode), 0);
        m_nCheck = 0;
      }
      return;
    case SKIN_TYPE_MOMENTARY_SILENT:
      if (check == 1) {
        SetState(SKIN_STATE_DOWN);
        m_nCheck = 1;
      } else {
        SetState(SKIN_STATE_NORMAL);
        m_nCheck = 0;
      }
      return;
    case SKIN_TYPE_LATCH:
      if (!m_bEnabled) return;
      [[fallthrough]];
    default:
      m_nCheck = check;
      SetState(check ? SKIN_STATE_ON : SKIN_STATE_NORMAL);
      return;
  }
}

void CSkinButton::EndPress() {
  if (!m_bPressed) return;
  m_bPressed = 0;
  if (m_nType == SKIN_TYPE_MOMENTARY) {
    ReleaseMomentary();
  } else if (m_nType == SKIN_TYPE_MOMENTARY_SILENT) {
    SetState(SKIN_STATE_NORMAL);
    m_nCheck = 0;
  } else {
    SetState(m_nCheck ? SKIN_STATE_ON : SKIN_STATE_NORMAL);
  }
}

void CSkinButton::ReleaseMomentary() {
  SetState(SKIN_STATE_NORMAL);
  PostToParent(WM_SKIN_BUTTON_STATE, WPARAM(m_nCode), 0);
  SendToParent(WM_SKIN_BUTTON_PRESS, WPARAM(m_nCode), 0);
  m_nCheck = 0;
}

void CSkinButton::Press() {
  if (!m_bEnabled) return;
  if (m_nType == SKIN_TYPE_LATCH && m_nCheck) return;
  m_bPressed = 1;
  switch (m_nType) {
    case SKIN_TYPE_MOMENTARY:
      SetState(SKIN_STATE_DOWN);
      PostToParent(WM_SKIN_BUTTON_STATE, WPARAM(m_nCode), 1);
      // Sent before the flag changes: the parent still reads the old check flag.
      SendToParent(WM_SKIN_BUTTON_PRESS, WPARAM(m_nCode), 1);
      m_nCheck = 1;
      break;
    case SKIN_TYPE_MOMENTARY_SILENT:
      SetState(SKIN_STATE_DOWN);
      m_nCheck = 1;
      break;
    case SKIN_TYPE_LATCH:
      break;
    default:
      if (m_nCheck) SetState(SKIN_STATE_DOWN);
      break;
  }
}

void CSkinButton::Release() {
  if (!m_bEnabled) return;
  if (!m_bPressed) {
    PostToParent(WM_SKIN_BUTTON_CANCEL, 0, 0);
    return;
  }
  m_bPressed = 0;
  switch (m_nType) {
    case SKIN_TYPE_MOMENTARY:
      ReleaseMomentary();
      break;
    case SKIN_TYPE_MOMENTARY_SILENT:
      SetState(SKIN_STATE_NORMAL);
      m_nCheck = 0;
      break;
    default:
      SetState(m_nCheck ? SKIN_STATE_NORMAL : SKIN_STATE_ON);
      break;
  }
  PostToParent(WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID()), BN_CLICKED),
               reinterpret_cast<LPARAM>(static_cast<const Window*>(this)));
  if (!Momentary()) m_nCheck = m_nCheck ? 0 : 1;
}

void CSkinButton::PostToParent(UINT msg, WPARAM w, LPARAM l) const {
  if (Window* parent = GetParent()) parent->PostMessage(msg, w, l);
}

void CSkinButton::SendToParent(UINT msg, WPARAM w, LPARAM l) {
  if (Window* parent = GetParent()) parent->SendMessage(msg, w, l);
}

}  // namespace kit
