// The address book (cnn.ini) and the dynamic-DNS list (ddns.ini) from files
// of any bytes: a book read, written back whole and read again is the same
// book, each value as the profile reader takes a written value (blanks at
// its ends and one pair of enclosing quotes go); and an entry saved into the
// list key by key reads back under its name.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "viewer/setup/config_connections.h"
#include "viewer/setup/ddns_lookup.h"

using fuzzing::Check;
using namespace viewer;

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// What reading a written "key=value" line gives back.
std::string AsRead(std::string_view v) {
  while (!v.empty() && Blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && Blank(v.back())) v.remove_suffix(1);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// A value that reads back as it is written.
bool Plain(std::string_view v) {
  return !v.empty() && v.size() <= 100 && AsRead(v) == v &&
         std::all_of(v.begin(), v.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

template <typename Entry, typename Read, typename Write>
void RoundTrip(const std::filesystem::path& file, Read read, Write write, std::string Entry::*a, std::string Entry::*b,
               std::string Entry::*c) {
  const std::vector<Entry> first = read(file);
  Check(first.size() <= 1000);
  const auto copy = fuzzing::Scratch() / "copy.ini";
  const bool written = write(copy, first);
  Check(written == !first.empty());
  if (!written) return;
  const std::vector<Entry> again = read(copy);
  Check(again.size() == first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    Check(again[i].*a == AsRead(first[i].*a));
    Check(again[i].*b == AsRead(first[i].*b));
    Check(again[i].*c == AsRead(first[i].*c));
  }
}

}  // namespace

// Input: a byte choosing the book, a byte n, the file, then n bytes of
// "member\nname" for a save into the DDNS list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool ddns = data[0] & 1;
  const std::size_t tail = std::min<std::size_t>(data[1], size - 2);
  const std::span<const std::uint8_t> bytes(data + 2, size - 2 - tail);
  const std::string_view save(reinterpret_cast<const char*>(data + size - tail), tail);
  const auto file = fuzzing::WriteScratchFile(ddns ? "ddns.ini" : "cnn.ini", bytes);
  if (!ddns) {
    RoundTrip<AddressEntry>(file, ReadAddressBook, WriteAddressBook, &AddressEntry::name, &AddressEntry::address,
                            &AddressEntry::port);
    return 0;
  }
  RoundTrip<DdnsEntry>(file, ReadDdnsBook, WriteDdnsBook, &DdnsEntry::title, &DdnsEntry::group, &DdnsEntry::name);

  const std::size_t cut = std::min(save.find('\n'), save.size());
  const std::string_view member = save.substr(0, cut), name = save.substr(std::min(cut + 1, save.size()));
  const std::size_t before = ReadDdnsBook(file).size();
  const DdnsSaveResult r = SaveDdnsEntry(file, member, name);
  Check(name.empty() == (r == DdnsSaveResult::kNoName));
  const std::vector<DdnsEntry> after = ReadDdnsBook(file);
  if (r == DdnsSaveResult::kSaved && Plain(member) && Plain(name)) {
    Check(std::any_of(after.begin(), after.end(),
                      [&](const DdnsEntry& e) { return e.title == name && e.group == member; }));
    Check(after.size() == before || after.size() == before + 1);
  } else if (r != DdnsSaveResult::kSaved) {
    Check(after.size() == before);
  }
  return 0;
}
