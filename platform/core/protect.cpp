#include "platform/core/protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/core/settings.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

// Leads every protected value; its first byte is never text.
constexpr std::array<std::uint8_t, 4> kMarker = {0x9F, 'P', 'W', 0x01};
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kOverhead = kMarker.size() + kNonceSize + crypto_secretbox_MACBYTES;

using Key = std::array<unsigned char, kKeySize>;

// Wipes the key when it leaves scope.
struct KeyHolder {
  Key key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool MakePrivateFolders(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (dir.has_parent_path() && dir.parent_path() != dir && !MakePrivateFolders(dir.parent_path())) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

// Reads the key; refuses anything but a regular file of the user's own,
// with no group or other permission bits and exactly the key's size.
bool ReadKey(const fs::path& path, Key& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size == off_t(kKeySize);
  std::size_t got = 0;
  while (ok && got < kKeySize) {
    const ssize_t r = ::read(fd, key.data() + got, kKeySize - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) ok = false;
    else got += std::size_t(r);
  }
  ::close(fd);
  if (!ok) sodium_memzero(key.data(), key.size());
  return ok;
}

// Writes a fresh key to a private temporary file and links it into place,
// so that a reader never sees half a key and a key made meanwhile wins.
bool CreateKey(const fs::path& path) {
  if (!MakePrivateFolders(path.parent_path())) return false;
  std::string temp = (path.parent_path() / "user.key.XXXXXX").string();
  const int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  KeyHolder fresh;
  randombytes_buf(fresh.key.data(), fresh.key.size());
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, fresh.key.data(), fresh.key.size()) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  return ok;
}

bool LoadKey(bool create, Key& key) {
  if (sodium_init() < 0) return false;
  const fs::path path = ProtectionKeyPath();
  if (ReadKey(path, key)) return true;
  std::error_code ec;
  if (!create || fs::symlink_status(path, ec).type() != fs::file_type::not_found) return false;
  return CreateKey(path) && ReadKey(path, key);
}

}  // namespace

fs::path ProtectionKeyPath() { return ConfigHome() / "dataprotect" / "user.key"; }

bool IsProtectedValue(const std::vector<std::uint8_t>& value) {
  return value.size() >= kMarker.size() && std::memcmp(value.data(), kMarker.data(), kMarker.size()) == 0;
}

bool ProtectForUser(std::string_view plain, std::vector<std::uint8_t>& out) {
  KeyHolder k;
  if (!LoadKey(true, k.key)) return false;
  std::vector<std::uint8_t> v(kOverhead + plain.size());
  std::copy(kMarker.begin(), kMarker.end(), v.begin());
  unsigned char* nonce = v.data() + kMarker.size();
  randombytes_buf(nonce, kNonceSize);
  if (crypto_secretbox_easy(nonce + kNonceSize, reinterpret_cast<const unsigned char*>(plain.data()),
                            plain.size(), nonce, k.key.data()) != 0) {
    return false;
  }
  out = std::move(v);
  return true;
}

bool UnprotectForUser(const std::vector<std::uint8_t>& in, std::string& plain) {
  if (in.size() < kOverhead || !IsProtectedValue(in)) return false;
  KeyHolder k;
  if (!LoadKey(false, k.key)) return false;
  const unsigned char* nonce = in.data() + kMarker.size();
  const unsigned char* box = nonce + kNonceSize;
  const std::size_t boxSize = in.size() - kMarker.size() - kNonceSize;
  std::string text(boxSize - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()), box, boxSize, nonce,
                                 k.key.data()) != 0) {
    sodium_memzero(text.data(), text.size());
    return false;
  }
  plain = std::move(text);
  return true;
}

}  // namespace plat
