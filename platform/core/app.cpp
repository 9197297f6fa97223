/*
 * Wraps a QApplication as the program's message loop and lets callers run that loop for a bounded
 * stretch. The constructor sets up Qt and the font substitutes and publishes itself for
 * Instance(); the destructor withdraws the pointer before Qt goes down. Run blocks until
 * PostQuitMessage ends it. The pump functions process events inside the caller and differ in what
 * stops them: two quiet rounds, a time span, or a condition.
 */
#include "platform/core/app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>

#include "platform/core/window_qt.h"

namespace plat {

namespace {
Application* g_app = nullptr;

// Faces the Windows skins and dialogs name, and what Debian has in their place.
void SubstituteFonts() {
  const char* sans[] = {"Tahoma",       "Arial",          "MS Sans Serif", "Microsoft Sans Serif",
                        "MS Shell Dlg", "MS Shell Dlg 2", "Verdana",       "Segoe UI",
                        "System",       "Helvetica"};
  for (const char* f : sans) QFont::insertSubstitutions(f, {"DejaVu Sans", "Liberation Sans"});
  const char* mono[] = {"Courier New", "Courier", "Fixedsys", "Terminal", "Lucida Console"};
  for (const char* f : mono) QFont::insertSubstitutions(f, {"Liberation Mono", "DejaVu Sans Mono"});
  const char* cjk[] = {"新細明體",
                       "細明體",
                       "PMingLiU",
                       "MingLiU",
                       "新宋体",
                       "宋体",
                       "SimSun",
                       "NSimSun",
                       "SimHei",
                       "微軟正黑體",
                       "Microsoft JhengHei",
                       "微软雅黑",
                       "Microsoft YaHei",
                       "MS Gothic",
                       "MS PGothic"};
  for (const char* f : cjk) QFont::insertSubstitutions(f, {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei"});
}
}  // namespace

struct Application::Impl {
  QApplication app;
  // QApplication keeps argc by reference, so the caller's variable must outlive the Application.
  Impl(int& argc, char** argv) : app(argc, argv) {}
};

Application::Application(int& argc, char** argv) {
  // Copied first, because QApplication removes the options it recognises from argc and argv.
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  impl_ = new Impl(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  SubstituteFonts();
  g_app = this;
}

Application::~Application() {
  g_app = nullptr;
  delete impl_;
}

int Application::Run() { return impl_->app.exec(); }

Application* Application::Instance() { return g_app; }

// Has no effect while no loop runs: the code is not kept for a later Run.
void PostQuitMessage(int code) { QCoreApplication::exit(code); }

void PumpMessages() {
  // Until two rounds in a row dispatch nothing (bounded: a window that keeps
  // posting to itself must not hang the caller).
  int quiet = 0;
  for (int i = 0; i < 1000 && quiet < 2; ++i) {
    std::uint64_t before = DispatchCount();
    QCoreApplication::sendPostedEvents();
    // processEvents may leave deleteLater objects pending, so they are asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Any dispatch starts the count again: if rounds 1 and 2 dispatch, the loop ends after round 4
    // at the earliest.
    quiet = DispatchCount() == before ? quiet + 1 : 0;
  }
}

void PumpMessagesFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                    int(std::max<qint64>(1, ms - t.elapsed())));
  }
}

// The condition is tested before the clock, so one that already holds gives true even with ms 0.
bool PumpMessagesUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() >= ms) return false;
    // Slices of at most 20 ms: with 50 ms left the budget is 20, with 5 left it is 5.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                    int(std::clamp<qint64>(ms - t.elapsed(), 1, 20)));
  }
  return true;
}

}  // namespace plat
