#include "viewer/setup/ddns_lookup.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/app.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "platform/net/network_state.h"
#include "viewer/setup/http_client.h"
#include "viewer/setup/numbered_list.h"
#include "viewer/setup/setup_bridge.h"

namespace viewer {

namespace {

// Fixed ASCII ranges keep the result independent of the locale, and bytes above 127 simply fail,
// even where char is signed.
bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A host name or dotted address, as the connection takes it.
bool IsLookupAddress(std::string_view s) {
  // The emptiness test comes first because front() and back() need at least one character. "dvr-1"
  // passes the character tests, while "-dvr" and "dvr." fail at their ends.
  return !s.empty() && IsAlnum(s.front()) && IsAlnum(s.back()) &&
         std::all_of(s.begin(), s.end(), [](char c) { return IsAlnum(c) || c == '.' || c == '-'; }) &&
         IsUsableAddress(s);
}

bool IsLoopbackHost(std::string_view host) {
  if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

std::mutex g_checkMutex;
NetworkCheck g_check;

bool CheckNetwork(const std::string& host) {
  NetworkCheck check;
  {
    const std::lock_guard lock(g_checkMutex);
    check = g_check;
  }
  return check ? check(host) : NetworkReaches(host);
}

constexpr std::string_view kDdnsSection = "DDNS";
// The order fixes the columns of each row: 0 is the id key, which becomes the title, 1 the group
// and 2 the name. ReadDdnsBook and DdnsBookText both rely on it.
constexpr NumberedKey kDdnsKeys[] = {{"id", 383}, {"group", 127}, {"name", 127}};

}  // namespace

std::string SubstituteLookupUrl(std::string_view urlTemplate, std::string_view member, std::string_view name) {
  std::string out;
  // The body advances i itself, by 3 past a placeholder and by 1 past any other character. With
  // member "m7", "a[0]b" takes steps of 1, 3 and 1 and gives "am7b"; "[2]" is copied as it stands.
  for (std::size_t i = 0; i < urlTemplate.size();) {
    const std::string_view at = urlTemplate.substr(i);
    if (at.starts_with("[0]")) {
      out += PercentEncode(member);
      i += 3;
    } else if (at.starts_with("[1]")) {
      out += PercentEncode(name);
      i += 3;
    } else {
      out += urlTemplate[i++];
    }
  }
  return out;
}

DdnsAnswer ReadDdnsAnswer(long status, std::string_view body) {
  body = body.substr(0, std::min(body.find('\0'), body.size()));
  const std::string text = plat::AnsiToUtf8(body.substr(0, std::min(body.size(), kAnswerChars)));
  DdnsAnswer a;
  const std::size_t colon = text.find(':');
  if (status >= 200 && status <= 299 && colon != std::string::npos) {
    const std::string_view address = Trim(std::string_view(text).substr(0, colon));
    const std::string_view port = Trim(std::string_view(text).substr(colon + 1));
    if (IsLookupAddress(address) && ParsePort(port)) {
      a.found = true;
      a.address = std::string(address);
      a.port = std::string(port);
      return a;
    }
  }
  const std::size_t open = text.find("<body>");
  const std::size_t close = open == std::string::npos ? open : text.find("</body>", open + 6);
  a.message = close == std::string::npos
                  ? text
                  : plat::CutToUtf16Units(text.substr(open + 6, close - open - 6), kErrorTextChars);
  return a;
}

bool NetworkReaches(const std::string& host) { return IsLoopbackHost(host) || plat::AnyNetworkUp(); }

void SetNetworkCheck(NetworkCheck check) {
  const std::lock_guard lock(g_checkMutex);
  g_check = std::move(check);
}

LookupReply FetchLookupAnswer(const std::string& url, const LookupLimits& limits) {
  // As the connection is made: with no network there is nothing to ask, and
  // no name look-up or connection to wait for.
  if (!CheckNetwork(ParseUrl(url).host)) return {};
  CHttpClient http;
  http.m_nConnectTimeoutMs = limits.connectTimeoutMs;
  http.m_nTotalTimeoutMs = limits.totalTimeoutMs;
  http.m_nMaxBodyBytes = limits.maxBodyBytes;
  LookupReply reply;
  if (!http.Open(url, std::nullopt, std::nullopt, kLookupUserAgent)) return reply;
  if (http.Request(http.m_strPath, kMethodGet, "")) {
    std::array<char, 2048> chunk;
    (void)http.QueryResponseHeaders(chunk);
    reply.status = http.StatusCode();
    while (const std::size_t n = http.ReadResponse(chunk)) reply.body.append(chunk.data(), n);
  }
  http.Close();
  return reply;
}

LookupReply FetchLookupAnswerPumped(const std::string& url, const LookupLimits& limits) {
  // Shared with the worker, so a worker that outlives the wait touches
  // nothing of the caller's.
  struct Shared {
    std::mutex m;
    std::optional<LookupReply> reply;
  };
  auto shared = std::make_shared<Shared>();
  plat::WorkerThread worker;
  const bool started = worker.Start([shared, url, limits] {
    LookupReply r = FetchLookupAnswer(url, limits);
    const std::lock_guard lock(shared->m);
    shared->reply = std::move(r);
  });
  if (!started) return {};
  auto done = [&shared] {
    const std::lock_guard lock(shared->m);
    return shared->reply.has_value();
  };
  // The exchange ends itself at its total time-out; the margin covers the
  // name look-up and the thread's start.
  plat::PumpMessagesUntil(done, limits.connectTimeoutMs + limits.totalTimeoutMs + 2000);
  // With the default limits the wait above lasts at most 4000 + 8000 + 2000 = 14000 ms, before
  // this shorter wait for the thread itself.
  worker.Join(1000);
  // The lock is still needed, as the worker may be storing its reply at this moment. If none has
  // arrived, the caller gets status 0 and an empty body.
  const std::lock_guard lock(shared->m);
  return shared->reply.value_or(LookupReply{});
}

std::vector<DdnsEntry> ReadDdnsBook(const std::filesystem::path& file) {
  std::vector<DdnsEntry> entries;
  for (auto& row : ReadNumberedList(file, kDdnsSection, kDdnsKeys, kMaxDdnsEntries))
    entries.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
  return entries;
}

std::string DdnsBookText(const std::vector<DdnsEntry>& entries) {
  std::vector<std::vector<std::string>> rows;
  for (const DdnsEntry& e : entries) rows.push_back({e.title, e.group, e.name});
  return NumberedListText(kDdnsSection, kDdnsKeys, rows);
}

bool WriteDdnsBook(const std::filesystem::path& file, const std::vector<DdnsEntry>& entries) {
  return !entries.empty() && WriteWholeUtf16File(file, DdnsBookText(entries));
}

DdnsSaveResult SaveDdnsEntry(const std::filesystem::path& file, std::string_view member, std::string_view name) {
  if (name.empty()) return DdnsSaveResult::kNoName;
  plat::ProfileFile ini(file);
  const std::vector<DdnsEntry> entries = ReadDdnsBook(file);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].title != name) continue;
    const std::string n = std::to_string(i);
    const bool ok =
        ini.WriteString(kDdnsSection, "group" + n, member) && ini.WriteString(kDdnsSection, "name" + n, name);
    return ok ? DdnsSaveResult::kSaved : DdnsSaveResult::kWriteFailed;
  }
  const int number = std::max(0, ini.GetInt(kDdnsSection, "number", 0));
  if (number >= kMaxDdnsEntries) return DdnsSaveResult::kFull;
  const std::string n = std::to_string(number);
  const bool ok = ini.WriteString(kDdnsSection, "id" + n, name) && ini.WriteString(kDdnsSection, "group" + n, member) &&
                  ini.WriteString(kDdnsSection, "name" + n, name) &&
                  ini.WriteString(kDdnsSection, "number", std::to_string(number + 1));
  return ok ? DdnsSaveResult::kSaved : DdnsSaveResult::kWriteFailed;
}

}  // namespace viewer
