// The dynamic-DNS look-up apart from its page: the URL made from the
// template, the exchange with the service, the reading of its answer, and
// the list of member id and name pairs in ini/ddns.ini.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

constexpr std::string_view kLookupUserAgent = "Mozilla/4.0 (compatible; )";
// Of the answer only this many characters count, and of an error page's
// body text this many are shown.
constexpr std::size_t kAnswerChars = 259;
constexpr std::size_t kErrorTextChars = 127;

// The template with every "[0]" replaced by the member id and every "[1]" by
// the name, each percent-encoded, in one pass: a value is never searched
// again, so nothing in it can change the request.
std::string SubstituteLookupUrl(std::string_view urlTemplate, std::string_view member, std::string_view name);

struct DdnsAnswer {
  bool found = false;
  std::string address, port;  // when found
  std::string message;        // otherwise: what the user is shown
  friend bool operator==(const DdnsAnswer&, const DdnsAnswer&) = default;
};

// The service's answer (status and body bytes, ANSI text up to the first
// NUL). Found only for a 2xx answer of the form address:port whose address
// is a host name or dotted address that fits the stored field and whose port
// is 1 to 65535 (blanks and line ends around either are dropped). Anything
// else is an error page: the text between "<body>" and "</body>" (at most
// 127 characters), or the whole text when the tags are missing; a failed
// exchange (status 0) shows nothing.
DdnsAnswer ReadDdnsAnswer(long status, std::string_view body);

struct LookupLimits {
  int connectTimeoutMs = 4000;
  int totalTimeoutMs = 8000;
  std::size_t maxBodyBytes = 4096;
};

struct LookupReply {
  long status = 0;  // 0: no answer
  std::string body;
};

// Whether the network that reaches `host` is up: this machine's own host
// always, another only while an interface other than loopback is up. Tests
// replace the check; an empty one restores it.
using NetworkCheck = std::function<bool(const std::string& host)>;
bool NetworkReaches(const std::string& host);
void SetNetworkCheck(NetworkCheck check);

// The exchange: open the URL (credentials written in it apply), GET its path
// as HTTP/1.0 with the look-up's user agent, read the body. Blocks. With no
// network that reaches the URL's host nothing is asked: no answer.
LookupReply FetchLookupAnswer(const std::string& url, const LookupLimits& limits);
// The same on a worker thread while this thread keeps dispatching messages,
// so windows keep painting; bounded by the limits' total time-out.
LookupReply FetchLookupAnswerPumped(const std::string& url, const LookupLimits& limits);

// One entry of ddns.ini: its title (the name it was saved under), member id
// and name.
struct DdnsEntry {
  std::string title, group, name;
  friend bool operator==(const DdnsEntry&, const DdnsEntry&) = default;
};

// The list holds at most this many entries: a larger count in the file is
// read as this many, and Save adds none past it.
constexpr int kMaxDdnsEntries = 1000;

// "number" entries of [DDNS] (capped; none when missing or negative), each
// with its id, group and name keys, empty when missing.
std::vector<DdnsEntry> ReadDdnsBook(const std::filesystem::path& file);
// [DDNS], number, then id, group and name per entry, CR LF.
std::string DdnsBookText(const std::vector<DdnsEntry>& entries);
// Writes the list whole as UTF-16LE with FF FE through a temporary file
// renamed over the old one. An empty list writes nothing. False when nothing
// was written.
bool WriteDdnsBook(const std::filesystem::path& file, const std::vector<DdnsEntry>& entries);

enum class DdnsSaveResult { kSaved, kNoName, kFull, kWriteFailed };
// Saves member and name under the title `name`, key by key: an entry of the
// same title (exactly, with case) gets the new values, else a new one is
// added at the end. An empty name saves nothing; a negative count counts as 0.
DdnsSaveResult SaveDdnsEntry(const std::filesystem::path& file, std::string_view member, std::string_view name);

}  // namespace viewer
