#include "kit/skin_button.h"

#include "kit/skin_ini_reader.h"
#include "platform/gfx/dc.h"

namespace kit {

using namespace plat;

CSkinButton::CSkinButton(SkinButtonCodes codes) : m_codes(codes) {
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
  const bool dropped = m_codes == SkinButtonCodes::kDropped;
  m_nCode = dropped ? 0 : code;
  m_nType = dropped && type == SKIN_TYPE_MOMENTARY_SILENT ? SKIN_TYPE_TOGGLE : type;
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
  // Invalidate only marks the window for a later WM_PAINT, which therefore sees the state stored
  // on the next line.
  Invalidate(true);
  m_nState = state;
}

void CSkinButton::EnableSkin(int enable) {
  // A press cut short by disabling still tells its release, or a PTZ move
  // started by it would never stop.
  if (!enable) EndPress();
  m_bEnabled = enable;
  // Chosen after EndPress, which sets a picture of its own that has to be replaced here.
  if (!enable)
    SetState(SKIN_STATE_DISABLED);
  else if (m_nCheck == 1)
    SetState(SKIN_STATE_ON_REENABLED);
  else
    SetState(SKIN_STATE_NORMAL);
}

void CSkinButton::SetCheck(int check) {
  Apply(check == 0   ? SkinButtonEvent::kCheckOff
        : check == 1 ? SkinButtonEvent::kCheckOn
                     : SkinButtonEvent::kCheckOther,
        check);
}

void CSkinButton::EndPress() { Apply(SkinButtonEvent::kEndPress); }

void CSkinButton::Apply(SkinButtonEvent event, int given) {
  const SkinButtonTransition* t =
      FindSkinButtonTransition(SkinButtonKindOf(m_nType), event, m_bEnabled != 0, m_bPressed != 0, m_nCheck != 0);
  if (!t) return;
  if (t->pressedTo != SkinPressedTo::kKeep) m_bPressed = t->pressedTo == SkinPressedTo::kSet;
  if (t->image != SKIN_STATE_NONE) SetState(t->image);
  for (SkinButtonNotice n : t->notices) Notify(n);
  switch (t->checkTo) {
    case SkinCheckTo::kKeep: break;
    case SkinCheckTo::kOff: m_nCheck = 0; break;
    case SkinCheckTo::kOn: m_nCheck = 1; break;
    case SkinCheckTo::kGiven: m_nCheck = given; break;
  }
}

void CSkinButton::Notify(SkinButtonNotice notice) {
  switch (notice) {
    case SkinButtonNotice::kNone: return;
    case SkinButtonNotice::kStateDown: return PostToParent(WM_SKIN_BUTTON_STATE, WPARAM(m_nCode), 1);
    case SkinButtonNotice::kStateUp: return PostToParent(WM_SKIN_BUTTON_STATE, WPARAM(m_nCode), 0);
    case SkinButtonNotice::kPressDown: return SendToParent(WM_SKIN_BUTTON_PRESS, WPARAM(m_nCode), 1);
    case SkinButtonNotice::kPressUp: return SendToParent(WM_SKIN_BUTTON_PRESS, WPARAM(m_nCode), 0);
    case SkinButtonNotice::kCancel: return PostToParent(WM_SKIN_BUTTON_CANCEL, 0, 0);
    case SkinButtonNotice::kCommand:
      return PostToParent(WM_COMMAND, MAKEWPARAM(unsigned(GetDlgCtrlID()), BN_CLICKED),
                          reinterpret_cast<LPARAM>(static_cast<const Window*>(this)));
  }
}

SkinButtonKind SkinButtonKindOf(int type) {
  switch (type) {
    case SKIN_TYPE_MOMENTARY: return SkinButtonKind::kMomentary;
    case SKIN_TYPE_LATCH: return SkinButtonKind::kLatch;
    case SKIN_TYPE_MOMENTARY_SILENT: return SkinButtonKind::kSilent;
    default: return SkinButtonKind::kToggle;
  }
}

namespace {

using K = SkinButtonKind;
using E = SkinButtonEvent;
using N = SkinButtonNotice;
using C = SkinCheckTo;
using P = SkinPressedTo;
constexpr SkinIf kAny = SkinIf::kAny, kNo = SkinIf::kNo, kYes = SkinIf::kYes;
constexpr int kKeep = SKIN_STATE_NONE, kNormal = SKIN_STATE_NORMAL, kDown = SKIN_STATE_DOWN, kOn = SKIN_STATE_ON;
constexpr std::array<N, 3> kQuiet{}, kCancelled{N::kCancel}, kClicked{N::kCommand};

// kind, event, enabled, pressed, checked -> pressed, image, notices, check
constexpr SkinButtonTransition kTransitions[] = {
    // A release with no press before it is a cancel, whatever the kind.
    {K::kToggle, E::kRelease, kYes, kNo, kAny, P::kKeep, kKeep, kCancelled, C::kKeep},
    {K::kMomentary, E::kRelease, kYes, kNo, kAny, P::kKeep, kKeep, kCancelled, C::kKeep},
    {K::kLatch, E::kRelease, kYes, kNo, kAny, P::kKeep, kKeep, kCancelled, C::kKeep},
    {K::kSilent, E::kRelease, kYes, kNo, kAny, P::kKeep, kKeep, kCancelled, C::kKeep},

    // Toggle: the release flips the check.
    {K::kToggle, E::kPress, kYes, kAny, kNo, P::kSet, kKeep, kQuiet, C::kKeep},
    {K::kToggle, E::kPress, kYes, kAny, kYes, P::kSet, kDown, kQuiet, C::kKeep},
    {K::kToggle, E::kRelease, kYes, kYes, kNo, P::kClear, kOn, kClicked, C::kOn},
    {K::kToggle, E::kRelease, kYes, kYes, kYes, P::kClear, kNormal, kClicked, C::kOff},
    {K::kToggle, E::kEndPress, kAny, kYes, kNo, P::kClear, kNormal, kQuiet, C::kKeep},
    {K::kToggle, E::kEndPress, kAny, kYes, kYes, P::kClear, kOn, kQuiet, C::kKeep},
    {K::kToggle, E::kCheckOn, kAny, kAny, kAny, P::kKeep, kOn, kQuiet, C::kOn},
    {K::kToggle, E::kCheckOther, kAny, kAny, kAny, P::kKeep, kOn, kQuiet, C::kGiven},
    {K::kToggle, E::kCheckOff, kAny, kAny, kAny, P::kKeep, kNormal, kQuiet, C::kOff},

    // Momentary: down while held, each edge told to the parent.
    {K::kMomentary, E::kPress, kYes, kAny, kAny, P::kSet, kDown, {N::kStateDown, N::kPressDown}, C::kOn},
    {K::kMomentary,
     E::kRelease,
     kYes,
     kYes,
     kAny,
     P::kClear,
     kNormal,
     {N::kStateUp, N::kPressUp, N::kCommand},
     C::kOff},
    {K::kMomentary, E::kEndPress, kAny, kYes, kAny, P::kClear, kNormal, {N::kStateUp, N::kPressUp}, C::kOff},
    {K::kMomentary, E::kCheckOn, kAny, kAny, kNo, P::kKeep, kDown, {N::kStateDown}, C::kOn},
    {K::kMomentary, E::kCheckOn, kAny, kAny, kYes, P::kKeep, kDown, kQuiet, C::kOn},
    {K::kMomentary, E::kCheckOff, kAny, kAny, kNo, P::kKeep, kNormal, kQuiet, C::kOff},
    {K::kMomentary, E::kCheckOff, kAny, kAny, kYes, P::kKeep, kNormal, {N::kStateUp}, C::kOff},
    {K::kMomentary, E::kCheckOther, kAny, kAny, kNo, P::kKeep, kNormal, kQuiet, C::kOff},
    {K::kMomentary, E::kCheckOther, kAny, kAny, kYes, P::kKeep, kNormal, {N::kStateUp}, C::kOff},

    // Silent momentary: down while held, only the click told.
    {K::kSilent, E::kPress, kYes, kAny, kAny, P::kSet, kDown, kQuiet, C::kOn},
    {K::kSilent, E::kRelease, kYes, kYes, kAny, P::kClear, kNormal, kClicked, C::kOff},
    {K::kSilent, E::kEndPress, kAny, kYes, kAny, P::kClear, kNormal, kQuiet, C::kOff},
    {K::kSilent, E::kCheckOn, kAny, kAny, kAny, P::kKeep, kDown, kQuiet, C::kOn},
    {K::kSilent, E::kCheckOff, kAny, kAny, kAny, P::kKeep, kNormal, kQuiet, C::kOff},
    {K::kSilent, E::kCheckOther, kAny, kAny, kAny, P::kKeep, kNormal, kQuiet, C::kOff},

    // Latch: a press counts only while off; once on it stays on until its
    // owner, enabled, sets it off.
    {K::kLatch, E::kPress, kYes, kAny, kNo, P::kSet, kKeep, kQuiet, C::kKeep},
    {K::kLatch, E::kRelease, kYes, kYes, kNo, P::kClear, kOn, kClicked, C::kOn},
    {K::kLatch, E::kRelease, kYes, kYes, kYes, P::kClear, kNormal, kClicked, C::kOff},
    {K::kLatch, E::kEndPress, kAny, kYes, kNo, P::kClear, kNormal, kQuiet, C::kKeep},
    {K::kLatch, E::kEndPress, kAny, kYes, kYes, P::kClear, kOn, kQuiet, C::kKeep},
    {K::kLatch, E::kCheckOn, kYes, kAny, kAny, P::kKeep, kOn, kQuiet, C::kOn},
    {K::kLatch, E::kCheckOther, kYes, kAny, kAny, P::kKeep, kOn, kQuiet, C::kGiven},
    {K::kLatch, E::kCheckOff, kYes, kAny, kAny, P::kKeep, kNormal, kQuiet, C::kOff},
};

bool Holds(SkinIf want, bool flag) { return want == SkinIf::kAny || (want == SkinIf::kYes) == flag; }

}  // namespace

std::span<const SkinButtonTransition> SkinButtonTransitions() { return kTransitions; }

const SkinButtonTransition* FindSkinButtonTransition(SkinButtonKind kind, SkinButtonEvent event, bool enabled,
                                                     bool pressed, bool checked) {
  for (const SkinButtonTransition& t : kTransitions)
    if (t.kind == kind && t.event == event && Holds(t.enabled, enabled) && Holds(t.pressed, pressed) &&
        Holds(t.checked, checked))
      return &t;
  return nullptr;
}

void CSkinButton::PostToParent(UINT msg, WPARAM w, LPARAM l) const {
  if (Window* parent = GetParent()) parent->PostMessage(msg, w, l);
}

void CSkinButton::SendToParent(UINT msg, WPARAM w, LPARAM l) {
  if (Window* parent = GetParent()) parent->SendMessage(msg, w, l);
}

}  // namespace kit
