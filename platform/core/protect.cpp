#include "platform/core/protect.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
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
    if (r <= 0)
      ok = false;
    else
      got += std::size_t(r);
  }
  ::close(fd);
  if (!ok) sodium_memzero(key.data(), key.size());
  return ok;
}

// Writes a key (a fresh one when `content` is null) to a private temporary
// file and links it into place, so that a reader never sees half a key and a
// key made meanwhile wins.
bool CreateKey(const fs::path& path, const Key* content = nullptr) {
  if (!MakePrivateFolders(path.parent_path())) return false;
  std::string temp = (path.parent_path() / "user.key.XXXXXX").string();
  const int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  KeyHolder fresh;
  if (content) {
    fresh.key = *content;
  } else {
    randombytes_buf(fresh.key.data(), fresh.key.size());
  }
  bool ok =
      ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, fresh.key.data(), fresh.key.size()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  return ok;
}

bool Missing(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::not_found;
}

// The key's first place, beside the settings: copying the settings folder
// must not carry the key along, so a key found there is moved away.
fs::path LegacyKeyPath() { return ConfigHome() / "dataprotect" / "user.key"; }

void RemoveLegacyKey() {
  const fs::path old = LegacyKeyPath();
  ::unlink(old.c_str());
  ::rmdir(old.parent_path().c_str());  // only when nothing else is left there
}

// --- The desktop's Secret Service -------------------------------------------

const SecretSchema* KeySchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.corvane.DataProtection";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}
constexpr const char* kApplication = "corvane";
constexpr const char* kPurpose = "user-key";

// Only a service that runs already counts: asking for it must not start a
// keyring (or a bus) where the desktop has none.
bool SecretServiceRunning() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (!run || !*run || fs::status(fs::path(run) / "bus", ec).type() != fs::file_type::socket) return false;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  // The shared connection would end the process when the bus goes away.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_object_unref(bus);
  return owned;
}

enum class Lookup { Found, Missing, Failed };

Lookup KeyringRead(Key& key) {
  GError* error = nullptr;
  gchar* hex = secret_password_lookup_sync(KeySchema(), nullptr, &error, "application", kApplication, "purpose",
                                           kPurpose, nullptr);
  if (error) {
    g_clear_error(&error);
    return Lookup::Failed;
  }
  if (!hex) return Lookup::Missing;
  const std::size_t len = std::strlen(hex);
  std::size_t got = 0;
  const bool ok = len == 2 * key.size() &&
                  sodium_hex2bin(key.data(), key.size(), hex, len, nullptr, &got, nullptr) == 0 && got == key.size();
  secret_password_free(hex);  // wipes it
  if (!ok) sodium_memzero(key.data(), key.size());
  return ok ? Lookup::Found : Lookup::Failed;
}

bool KeyringWrite(const Key& key) {
  std::array<char, 2 * kKeySize + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
  GError* error = nullptr;
  const gboolean ok =
      secret_password_store_sync(KeySchema(), SECRET_COLLECTION_DEFAULT, "Corvane data protection key", hex.data(),
                                 nullptr, &error, "application", kApplication, "purpose", kPurpose, nullptr);
  sodium_memzero(hex.data(), hex.size());
  g_clear_error(&error);
  return ok;
}

// What to do when the keyring did not give a key.
enum class Fallback { Refuse, ReadFile, UseFile };

// The keyring holds the key: a key still in a file (at either place) moves in
// and its file goes. Without a key from the keyring, `fallback` says whether
// the file may serve: never for a key file that is not the user's alone, only
// to read one while the keyring cannot be read (it may hold the key, and a
// new one made meanwhile would orphan what it sealed), fully where the
// keyring holds no key and cannot take one.
bool KeyringLoad(bool create, Key& key, Fallback& fallback) {
  fallback = Fallback::UseFile;
  const Lookup found = KeyringRead(key);
  if (found == Lookup::Found) return true;
  if (found == Lookup::Failed) {
    fallback = Fallback::ReadFile;
    return false;
  }
  for (const fs::path& file : {ProtectionKeyPath(), LegacyKeyPath()}) {
    if (Missing(file)) continue;
    if (!ReadKey(file, key)) {
      fallback = Fallback::Refuse;
      return false;
    }
    if (!KeyringWrite(key)) return false;
    ::unlink(file.c_str());
    if (file == LegacyKeyPath()) RemoveLegacyKey();
    return true;
  }
  if (!create) return false;
  randombytes_buf(key.data(), key.size());
  if (KeyringWrite(key)) return true;
  sodium_memzero(key.data(), key.size());
  return false;
}

bool FileLoad(bool create, Key& key) {
  const fs::path path = ProtectionKeyPath();
  if (ReadKey(path, key)) return true;
  if (!Missing(path)) return false;
  if (!Missing(LegacyKeyPath())) {
    if (!ReadKey(LegacyKeyPath(), key) || !CreateKey(path, &key)) return false;
    RemoveLegacyKey();
    return true;
  }
  return create && CreateKey(path) && ReadKey(path, key);
}

bool LoadKey(bool create, Key& key) {
  if (sodium_init() < 0) return false;
  if (SecretServiceRunning()) {
    Fallback fallback = Fallback::UseFile;
    const bool ok = KeyringLoad(create, key, fallback);
    secret_service_disconnect();  // keep no proxy on a bus that may go away
    if (ok) return true;
    if (fallback == Fallback::Refuse) return false;
    if (fallback == Fallback::ReadFile) create = false;
  }
  return FileLoad(create, key);
}

}  // namespace

fs::path ProtectionKeyPath() { return DataHome() / "dataprotect" / "user.key"; }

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
  if (crypto_secretbox_easy(nonce + kNonceSize, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                            nonce, k.key.data()) != 0) {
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
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()), box, boxSize, nonce, k.key.data()) !=
      0) {
    sodium_memzero(text.data(), text.size());
    return false;
  }
  plain = std::move(text);
  return true;
}

}  // namespace plat
