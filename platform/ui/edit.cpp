/*
 * Backs the Edit control with a Qt widget: a QPlainTextEdit when the style has ES_MULTILINE,
 * otherwise a QLineEdit. What the user types travels from the widget's textChanged signal into the
 * stored window text and then out as EN_CHANGE. A text set by the program goes the other way
 * through ApplyText, which raises applying_ so that the signal does not store the same text again.
 * The other methods look up the widget and cast it to either kind, so without a widget they change
 * or report only what the members hold or a default.
 */
#include "platform/ui/controls.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QValidator>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "platform/ui/controls_qt.h"

namespace plat {

using namespace controls_qt;

namespace {

// CR LF in the program's text, LF in the widget's.
QString ToWidgetLines(const std::string& s) {
  QString q = Q(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}
// Expects bare LF line ends, as the widget gives them: a CR LF already in `q` would come out as CR
// CR LF.
std::string FromWidgetLines(const QString& q) {
  QString t = q;
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return S(t);
}

// Reports focus gained (true) or lost (false) and passes the event on, so the widget still handles
// it.
class FocusWatch : public QObject {
 public:
  FocusWatch(QObject* parent, std::function<void(bool)> fn) : QObject(parent), fn_(std::move(fn)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) fn_(true);
    if (e->type() == QEvent::FocusOut) fn_(false);
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void(bool)> fn_;
};

// Digits only (ES_NUMBER) and the text limit, both for what the user types:
// a text the program sets is shown whole, however long. Shortening a text
// that is already over the limit stays possible.
class TypingRules : public QValidator {
 public:
  TypingRules(QLineEdit* e, bool digits) : QValidator(e), digits_(digits) {
    // The length shown before a change: the widget's own text is already the
    // new one while it validates.
    QObject::connect(e, &QLineEdit::textChanged, this, [this](const QString& t) { shown_ = t.size(); });
  }
  void SetLimit(int limit) { limit_ = limit; }

  // While the program sets the text: whatever it sets stands.
  bool programText = false;

  // Invalid makes the line edit refuse the change and keep its old text.
  State validate(QString& input, int& /*unused*/) const override {
    if (programText) return Acceptable;
    if (digits_) {
      for (QChar c : input)
        if (c < u'0' || c > u'9') return Invalid;
    }
    // With a limit of 5 and 8 characters shown, deleting down to 7 passes because 7 is not more
    // than 8, while typing a ninth is refused. A limit of 0 means none.
    if (limit_ > 0 && input.size() > limit_ && input.size() > shown_) return Invalid;
    return Acceptable;
  }

 private:
  bool digits_;
  int limit_ = 0;
  qsizetype shown_ = 0;
};

}  // namespace

// ---- Edit

void* Edit::CreateNativeWidget(void* parentWidget) {
  auto* parent = static_cast<QWidget*>(parentWidget);
  std::uint32_t s = GetStyle();
  readOnly_ = (s & ES_READONLY) != 0;
  QWidget* result;
  if (s & ES_MULTILINE) {
    auto* e = new QPlainTextEdit(parent);
    e->setReadOnly(readOnly_);
    e->document()->setDocumentMargin(2);  // the narrow margins of the platform's edit boxes
    e->setVerticalScrollBarPolicy((s & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy((s & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setLineWrapMode((s & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] {
      Edit* me = Owner<Edit>(e);
      if (!me) return;
      // Only the user's edits and ReplaceSel are stored here; during ApplyText the stored text is
      // already the source.
      if (!me->applying_) me->StoreText(FromWidgetLines(e->toPlainText()));
      if (!me->InCreate()) me->Notify(EN_CHANGE);
    });
    result = e;
  } else {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(readOnly_);
    e->setFrame(true);
    if ((s & 0x3) == ES_CENTER) e->setAlignment(Qt::AlignCenter);
    if ((s & 0x3) == ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (s & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    auto* rules = new TypingRules(e, (s & ES_NUMBER) != 0);
    // A limit set before the widget existed takes effect here.
    rules->SetLimit(limit_);
    e->setValidator(rules);
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
      Edit* me = Owner<Edit>(e);
      if (!me) return;
      if (!me->applying_) me->StoreText(S(t));
      if (!me->InCreate()) me->Notify(EN_CHANGE);
    });
    result = e;
  }
  // The watcher is a child of the widget and goes with it. The owner is looked up at each event,
  // so nothing is sent once there is none.
  result->installEventFilter(new FocusWatch(result, [result](bool in) {
    if (Edit* me = Owner<Edit>(result)) me->Notify(in ? EN_SETFOCUS : EN_KILLFOCUS);
  }));
  return result;
}

void Edit::ApplyText() {
  QWidget* q = WidgetOf(this);
  applying_ = true;
  if (auto* e = qobject_cast<QLineEdit*>(q)) {
    QString t = Q(GetWindowText());
    // QLineEdit emits textChanged only for a different text, so the equal case has to send
    // EN_CHANGE itself.
    if (e->text() != t) {
      auto* rules = dynamic_cast<TypingRules*>(const_cast<QValidator*>(e->validator()));
      // Lets through what typing may not enter, such as letters in an ES_NUMBER box. It must be
      // lowered right after setText, or the user's next keys would go unchecked.
      if (rules) rules->programText = true;
      e->setText(t);
      if (rules) rules->programText = false;
    } else if (!InCreate()) {
      Notify(EN_CHANGE);  // a set text is a change even when it is the same
    }
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(q)) {
    m->setPlainText(ToWidgetLines(GetWindowText()));
  }
  applying_ = false;
}

void Edit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  QWidget* q = WidgetOf(this);
  if (auto* e = qobject_cast<QLineEdit*>(q)) e->setReadOnly(readOnly);
  if (auto* m = qobject_cast<QPlainTextEdit*>(q)) m->setReadOnly(readOnly);
}

void Edit::SetLimitText(int maxChars) {
  // A negative limit becomes 0, which the validator takes as no limit.
  limit_ = std::max(0, maxChars);
  if (auto* e = qobject_cast<QLineEdit*>(WidgetOf(this))) {
    if (auto* rules = dynamic_cast<TypingRules*>(const_cast<QValidator*>(e->validator()))) rules->SetLimit(limit_);
  }
}

// A negative position means the end of the text and a larger one is cut to it. With "hello",
// SetSel(0, -1) gives a = 0 and b = 5, selecting everything; SetSel(-1, -1) puts the caret at the
// end.
void Edit::SetSel(int start, int end) {
  selStart_ = start;
  selEnd_ = end;
  QWidget* q = WidgetOf(this);
  if (auto* e = qobject_cast<QLineEdit*>(q)) {
    int n = int(e->text().size());
    int a = start < 0 ? n : std::min(start, n);
    int b = end < 0 ? n : std::min(end, n);
    e->setSelection(a, b - a);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(q)) {
    QTextCursor c = m->textCursor();
    // Positions count the widget's text, where a line break is one character, not the two of the
    // stored CR LF.
    int n = int(m->toPlainText().size());
    int a = start < 0 ? n : std::min(start, n);
    int b = end < 0 ? n : std::min(end, n);
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

// Replaces the selection, or inserts at the caret when there is none. applying_ is not raised, so
// the change is stored and notified like typing, and in a single-line box the validator can refuse
// it.
void Edit::ReplaceSel(std::string_view text) {
  QWidget* q = WidgetOf(this);
  if (auto* e = qobject_cast<QLineEdit*>(q)) {
    e->insert(Q(text));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(q)) {
    QTextCursor c = m->textCursor();
    c.insertText(ToWidgetLines(std::string(text)));
    // textCursor() returns a copy, so the moved caret must be handed back to the widget.
    m->setTextCursor(c);
    m->ensureCursorVisible();
  }
}

int Edit::GetLineCount() const {
  QWidget* q = WidgetOf(this);
  // Counts paragraphs, not wrapped rows: "a\r\nb" gives 2 however narrow the box is.
  if (auto* m = qobject_cast<QPlainTextEdit*>(q)) return std::max(1, m->document()->blockCount());
  return 1;
}

}  // namespace plat
