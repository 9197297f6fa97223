#include "platform/ui/tool_tip.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/core/window_qt.h"
#include "platform/ui/controls_qt.h"

namespace plat {

namespace {

// The first `max` characters of UTF-8 text.
std::string CutChars(const std::string& text, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == max) return text.substr(0, i);
  }
  return text;
}

// Watches the pointer for all windows whose tips are on.
class ToolTipWatch : public QObject {
 public:
  ToolTipWatch() {
    delay_.setSingleShot(true);
    delay_.setInterval(kToolTipDelayMs);
    connect(&delay_, &QTimer::timeout, this, [this] { Show(); });
    pop_.setSingleShot(true);
    pop_.setInterval(kToolTipShowMs);
    connect(&pop_, &QTimer::timeout, this, [this] { Hide(); });
    qApp->installEventFilter(this);
  }

  static ToolTipWatch& Get() {
    static ToolTipWatch* watch = new ToolTipWatch;  // lives as long as the application
    return *watch;
  }

  void Enable(QWidget* owner, bool on) {
    Prune();
    auto it = std::find(owners_.begin(), owners_.end(), owner);
    if (on && it == owners_.end()) owners_.emplace_back(owner);
    if (!on && it != owners_.end()) {
      owners_.erase(it);
      if (Window* c = Control(); !c || !OwnerOf(c)) Reset();
    }
  }

  void EnableArea(QWidget* w, bool on) {
    Prune();
    auto it = std::find(areas_.begin(), areas_.end(), w);
    if (on && it == areas_.end()) areas_.emplace_back(w);
    if (!on && it != areas_.end()) {
      areas_.erase(it);
      if (area_ && control_ == w) Reset();
    }
  }

  bool AreaEnabled(const QWidget* w) const {
    return std::any_of(areas_.begin(), areas_.end(), [w](const QPointer<QWidget>& o) { return o == w; });
  }

  bool Enabled(const QWidget* owner) const {
    return std::any_of(owners_.begin(), owners_.end(), [owner](const QPointer<QWidget>& o) { return o == owner; });
  }

  std::optional<ShownToolTip> Current() {
    Window* c = Control();
    if (!shown_ || !c) return std::nullopt;
    return ShownToolTip{c, text_};
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove:
        if (o->isWidgetType()) Track(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Wheel:
        // The tip goes and stays away while the pointer keeps to this control.
        if (control_) {
          Hide();
          delay_.stop();
          spent_ = true;
        }
        break;
      default: break;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  void Prune() {
    const auto gone = [](const QPointer<QWidget>& o) { return o.isNull(); };
    owners_.erase(std::remove_if(owners_.begin(), owners_.end(), gone), owners_.end());
    areas_.erase(std::remove_if(areas_.begin(), areas_.end(), gone), areas_.end());
  }

  // The window with area tips on whose own area (not a child's) is under
  // the pointer, and the point in it.
  QWidget* AreaAt(QPoint global, QPoint& local) {
    for (const QPointer<QWidget>& w : areas_) {
      if (!w->isVisible()) continue;
      const QPoint at = w->mapFromGlobal(global);
      if (!w->rect().contains(at) || w->childAt(at)) continue;
      local = at;
      return w;
    }
    return nullptr;
  }

  Window* Control() const { return control_ ? WindowOfWidget(control_) : nullptr; }

  // The window with tips on that `control` is a direct child of; for an
  // area tip the window itself.
  Window* OwnerOf(Window* control) const {
    if (area_) return control && AreaEnabled(WidgetOf(control)) ? control : nullptr;
    Window* parent = control ? control->GetParent() : nullptr;
    return parent && Enabled(WidgetOf(parent)) ? parent : nullptr;
  }

  // The child control of a window with tips on under the pointer.
  Window* ControlAt(QPoint global) {
    Prune();
    for (const QPointer<QWidget>& owner : owners_) {
      if (!owner->isVisible()) continue;
      const QPoint local = owner->mapFromGlobal(global);
      if (!owner->rect().contains(local)) continue;
      QWidget* deep = owner->childAt(local);
      Window* w = deep ? WindowOfWidget(deep) : nullptr;
      Window* ownerWindow = WindowOfWidget(owner);
      while (w && w->GetParent() != ownerWindow) w = w->GetParent();
      if (w) return w;
    }
    return nullptr;
  }

  void Track(QPoint global) {
    Prune();
    QPoint local;
    if (QWidget* area = AreaAt(global, local)) {
      if (area_ && control_ == area && local == areaPoint_) return;
      Reset();
      at_ = global;
      area_ = true;
      areaPoint_ = local;
      control_ = area;
      delay_.start();
      return;
    }
    Window* now = ControlAt(global);
    at_ = global;
    if (!area_ && now == Control() && now) return;
    Reset();
    if (!now) return;
    control_ = WidgetOf(now);
    delay_.start();
  }

  void Show() {
    Window* c = Control();
    Window* owner = OwnerOf(c);
    if (!owner || spent_) return;
    const int id = area_ ? int(MAKELPARAM(unsigned(areaPoint_.x()) & 0xFFFF, unsigned(areaPoint_.y()) & 0xFFFF))
                         : c->GetDlgCtrlID();
    NMTTDISPINFO info{{c, id, TTN_NEEDTEXT}, {}};
    owner->SendMessage(WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&info));
    // The window may have gone or switched its tips off while answering.
    if (Control() != c || !OwnerOf(c)) return;
    text_ = CutChars(info.text, kToolTipMaxChars);
    if (text_.empty()) return;
    shown_ = true;
    // Headless, nothing is drawn: a tip window would take the test's pointer.
    if (QGuiApplication::platformName() != "offscreen")
      QToolTip::showText(at_ + QPoint(2, 16), controls_qt::Q(text_), control_, QRect(), kToolTipShowMs);
    pop_.start();
  }

  void Hide() {
    if (shown_ && QGuiApplication::platformName() != "offscreen") QToolTip::hideText();
    shown_ = false;
    pop_.stop();
  }

  void Reset() {
    Hide();
    delay_.stop();
    control_ = nullptr;
    area_ = false;
    spent_ = false;
    text_.clear();
  }

  std::vector<QPointer<QWidget>> owners_;
  std::vector<QPointer<QWidget>> areas_;
  bool area_ = false;  // the tool is a point of control_'s own area
  QPoint areaPoint_;
  QPointer<QWidget> control_;  // the control under the pointer
  QPoint at_;
  QTimer delay_, pop_;
  std::string text_;
  bool shown_ = false;
  bool spent_ = false;  // shown and put away, or pressed, for this control
};

}  // namespace

bool EnableToolTips(Window& owner, bool enable) {
  QWidget* w = WidgetOf(&owner);
  if (!w) return false;
  ToolTipWatch::Get().Enable(w, enable);
  return true;
}

bool AreToolTipsEnabled(const Window& owner) {
  QWidget* w = WidgetOf(&owner);
  return w && ToolTipWatch::Get().Enabled(w);
}

bool EnableAreaToolTips(Window& window, bool enable) {
  QWidget* w = WidgetOf(&window);
  if (!w) return false;
  ToolTipWatch::Get().EnableArea(w, enable);
  return true;
}

bool AreAreaToolTipsEnabled(const Window& window) {
  QWidget* w = WidgetOf(&window);
  return w && ToolTipWatch::Get().AreaEnabled(w);
}

std::optional<ShownToolTip> CurrentToolTip() { return ToolTipWatch::Get().Current(); }

}  // namespace plat
