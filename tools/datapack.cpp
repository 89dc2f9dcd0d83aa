// datapack: turns Lua text into the game's packaged form (a 7z archive with the text as its only entry,
// encrypted whole with AES-256-CBC) and back.
//
//   datapack pack   KEY INPUT.lua OUTPUT [--entry NAME]
//   datapack unpack KEY INPUT OUTPUT.lua      extracts entry 0
//   datapack list   KEY INPUT                 prints the entry names, one per line
//
// KEY is "--key HEX" or "--key-file FILE" (a file holding the hex text); the key is 32 bytes (64 hex
// digits). The archive is made by the 7-Zip tool "7zz" (found on PATH, or given by the environment variable
// DATAPACK_7ZZ), run directly without a shell.

#include <io/ByteArrayInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/AESUtil.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& message) { throw Failure(message); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open " + path + ": " + strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) fail("cannot read " + path);
  return bytes;
}

void writeFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) fail("cannot create " + path + ": " + strerror(errno));
  out.write(static_cast<const char*>(data), std::streamsize(size));
  out.close();
  if (!out) fail("cannot write " + path);
}

lang::Array<unsigned char> parseKey(std::string hex, const std::string& origin) {
  while (!hex.empty() && isspace(static_cast<unsigned char>(hex.back()))) hex.pop_back();
  size_t start = 0;
  while (start < hex.size() && isspace(static_cast<unsigned char>(hex[start]))) ++start;
  hex = hex.substr(start);
  if (hex.size() != 64) fail("the key from " + origin + " must be 64 hex digits (32 bytes)");
  lang::Array<unsigned char> key;
  for (size_t i = 0; i < hex.size(); i += 2) {
    char pair[3] = {hex[i], hex[i + 1], 0};
    if (!isxdigit(static_cast<unsigned char>(pair[0])) || !isxdigit(static_cast<unsigned char>(pair[1])))
      fail("the key from " + origin + " is not hex");
    key.add(static_cast<unsigned char>(strtoul(pair, nullptr, 16)));
  }
  return key;
}

lang::Array<unsigned char> toArray(const std::string& bytes) {
  lang::Array<unsigned char> a;
  a.resize(int(bytes.size()));
  if (!bytes.empty()) memcpy(a.data(), bytes.data(), bytes.size());
  return a;
}

// Runs a program with arguments in a directory, without a shell; fails unless it exits with 0.
void runTool(const std::vector<std::string>& argv, const std::string& dir) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) fail(std::string("cannot start ") + argv[0] + ": " + strerror(errno));
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 127) fail(argv[0] + " not found; install Debian's 7zip package or set DATAPACK_7ZZ");
    fail(argv[0] + " failed with exit status " + std::to_string(code));
  }
}

class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/datapackXXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) fail("cannot create a temporary directory");
    m_path = buf.data();
  }
  ~TempDir() {
    for (const std::string& f : m_files) unlink((m_path + "/" + f).c_str());
    rmdir(m_path.c_str());
  }
  std::string file(const std::string& name) {
    m_files.push_back(name);
    return m_path + "/" + name;
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  std::vector<std::string> m_files;
};

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void pack(const lang::Array<unsigned char>& key, const std::string& input, const std::string& output,
          const std::string& entry) {
  if (entry.empty() || entry.find('/') != std::string::npos || entry == "." || entry == "..")
    fail("the entry name must be a plain file name: " + entry);
  std::string text = readFile(input);
  // The entry and the archive live in separate folders, so no entry name can collide with the archive.
  TempDir source, built;
  writeFile(source.file(entry), text.data(), text.size());
  std::string archive = built.file("packed.7z");
  const char* sevenZip = getenv("DATAPACK_7ZZ");
  runTool({sevenZip && *sevenZip ? sevenZip : "7zz", "a", "-t7z", "-bso0", "-bsp0", "-m0=LZMA", "-mx=9",
           archive, "--", entry},
          source.path());
  lang::Array<unsigned char> sealed;
  lang::AESUtil(lang::AESUtil::KEYLENGTH_256).encrypt(key, toArray(readFile(archive)), sealed);
  writeFile(output, sealed.data(), size_t(sealed.size()));
}

// Decrypts a packaged file and opens it as an archive; keeps the plaintext alive for the view.
struct Opened {
  lang::Ptr<io::ByteArrayInputStream> plain;
  lang::Ptr<io::ZipFileInputStream> zip;
};

// A wrong key passes the padding check about once in 256 and then yields bytes that are no archive, so every
// failure to decrypt or to read the archive is reported the same way.
[[noreturn]] void doesNotDecrypt(const std::string& input) {
  fail(input + " does not decrypt with this key (wrong key, or not a packaged file)");
}

Opened open(const lang::Array<unsigned char>& key, const std::string& input) {
  lang::Array<unsigned char> plain;
  if (!lang::AESUtil(lang::AESUtil::KEYLENGTH_256).decrypt(key, toArray(readFile(input)), plain)) doesNotDecrypt(input);
  Opened opened;
  opened.plain = new io::ByteArrayInputStream(plain.data(), plain.size());
  try {
    opened.zip = new io::ZipFileInputStream(*opened.plain, io::ZipFileInputStream::FORMAT_7ZIP);
  } catch (const lang::Exception&) {
    doesNotDecrypt(input);
  }
  return opened;
}

void unpack(const lang::Array<unsigned char>& key, const std::string& input, const std::string& output) {
  Opened opened = open(key, input);
  std::vector<char> bytes;
  try {
    if (opened.zip->getEntryCount() < 1) doesNotDecrypt(input);
    lang::Ptr<io::ZipEntryInputStream> entry = opened.zip->getEntryStream(0);
    bytes.resize(size_t(entry->available()));
    if (!bytes.empty()) entry->read(bytes.data(), int(bytes.size()));
  } catch (const lang::Exception&) {
    doesNotDecrypt(input);
  }
  writeFile(output, bytes.data(), bytes.size());
}

void list(const lang::Array<unsigned char>& key, const std::string& input) {
  Opened opened = open(key, input);
  for (int i = 0; i < opened.zip->getEntryCount(); ++i) printf("%s\n", opened.zip->getEntryName(i).c_str());
}

int usage() {
  fprintf(stderr,
          "usage: datapack pack   (--key HEX | --key-file FILE) INPUT.lua OUTPUT [--entry NAME]\n"
          "       datapack unpack (--key HEX | --key-file FILE) INPUT OUTPUT.lua\n"
          "       datapack list   (--key HEX | --key-file FILE) INPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string command = argv[1];
  std::string keyText, keyOrigin, entry;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--key" || arg == "--key-file" || arg == "--entry") && i + 1 >= argc) return usage();
    if (arg == "--key") {
      keyText = argv[++i];
      keyOrigin = "--key";
    } else if (arg == "--key-file") {
      keyOrigin = argv[++i];
      try {
        keyText = readFile(keyOrigin);
      } catch (const Failure& f) {
        fprintf(stderr, "datapack: %s\n", f.what());
        return 1;
      }
    } else if (arg == "--entry") {
      entry = argv[++i];
    } else {
      files.push_back(arg);
    }
  }
  if (keyOrigin.empty()) return usage();
  try {
    lang::Array<unsigned char> key = parseKey(keyText, keyOrigin);
    if (command == "pack" && files.size() == 2)
      pack(key, files[0], files[1], entry.empty() ? baseName(files[0]) : entry);
    else if (command == "unpack" && files.size() == 2)
      unpack(key, files[0], files[1]);
    else if (command == "list" && files.size() == 1)
      list(key, files[0]);
    else
      return usage();
  } catch (const Failure& f) {
    fprintf(stderr, "datapack: %s\n", f.what());
    return 1;
  } catch (const lang::Exception& e) {
    fprintf(stderr, "datapack: %s\n", e.getMessage().format().c_str());
    return 1;
  }
  return 0;
}
