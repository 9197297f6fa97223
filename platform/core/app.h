// The application object and the message loop.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace plat {

class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  int Run();  // the message loop; returns the code given to PostQuitMessage
  static Application* Instance();
  const std::vector<std::string>& Arguments() const { return args_; }

 private:
  std::vector<std::string> args_;
  struct Impl;
  Impl* impl_;
};

void PostQuitMessage(int code);

// Dispatches queued messages until none is left (bounded). Also deletes
// destroyed windows' widgets: call it from the top level (tests), not from a
// message handler.
void PumpMessages();
// A wait that keeps dispatching messages: for `ms`, or until `done` is true
// (false when time ran out first).
void PumpMessagesFor(int ms);
bool PumpMessagesUntil(const std::function<bool()>& done, int ms);

}  // namespace plat
