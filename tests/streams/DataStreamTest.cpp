// io::DataOutputStream writes the same big-endian bytes as Python's struct module, io::DataInputStream reads
// them back, and every failure is an io::IOException that names the stream.
#include <gtest/gtest.h>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/DataInputStream.h>
#include <io/DataOutputStream.h>
#include <io/IOException.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using io::ByteArrayInputStream;
using io::ByteArrayOutputStream;
using io::DataInputStream;
using io::DataOutputStream;

namespace {

// Turns each pair of hex digits into one byte; a trailing odd digit is ignored because i + 1 must
// stay below the size, so "abc" gives the single byte 0xab.
std::string fromHex(std::string const& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Evaluates each Python expression (which may use struct) and returns the bytes it gives.
std::vector<std::string> pythonBytes(std::vector<std::string> const& expressions) {
  // Each expression prints as one hex line, so output line k belongs to expression k.
  std::string program = "import struct\n";
  for (std::string const& e : expressions) program += "print((" + e + ").hex())\n";
  // One file per test process: ctest runs the tests of this file side by side.
  std::string path = ::testing::TempDir() + "data_stream_expected_" + std::to_string(getpid()) + ".py";
  FILE* script = fopen(path.c_str(), "w");
  // EXPECT rather than ASSERT because the function returns a value; an empty result then fails the
  // caller's size check.
  EXPECT_NE(script, nullptr);
  if (!script) return {};
  fputs(program.c_str(), script);
  fclose(script);
  // Needs python3 on the PATH; a failing expression makes it exit non-zero, which pclose reports
  // below.
  FILE* pipe = popen(("python3 " + path).c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return {};
  std::string output;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0);
  remove(path.c_str());
  std::vector<std::string> results;
  // Splits the output at each newline; print ends every line with one, so no result is lost.
  for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    results.push_back(fromHex(output.substr(start, end - start)));
  EXPECT_EQ(results.size(), expressions.size());
  return results;
}

// The bytes written so far: size() bytes from the start of the stream's array.
std::string written(ByteArrayOutputStream const& out) {
  return std::string(reinterpret_cast<char const*>(out.array().data()), out.size());
}

// Two lower-case digits per byte, the same form as Python's bytes.hex(); iterating as unsigned
// char keeps 0xFF from turning negative, so "\xFF\x01" gives "ff01".
std::string hexOf(std::string const& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// One value: how Python packs it, how the stream writes it, and whether the stream reads it back.
struct Case {
  // A Python expression whose value is the bytes expected for this case.
  std::string python;
  std::function<void(DataOutputStream&)> write;
  // Returns true when the value read equals the value written.
  std::function<bool(DataInputStream&)> readsBack;
};

std::vector<Case> numberCases() {
  std::vector<Case> cases;
  // Each integer goes into Python as its decimal text, including both ends of the int range.
  for (int v : {1, -1, 0x12345678, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    cases.push_back({"struct.pack('>i', " + std::to_string(v) + ")", [v](DataOutputStream& o) { o.writeInt(v); },
                     [v](DataInputStream& i) { return i.readInt() == v; }});
  }
  for (int v : {-2, 32767, -32768, 0x12345, -70000}) {
    // The cast keeps the result in the range '>h' accepts: 0x12345 gives 0x2345 = 9029, and -70000
    // gives 0xEE90, which is -4464 as a signed 16-bit value.
    int low16 = int16_t(v & 0xFFFF);  // only the low 16 bits go out
    cases.push_back({"struct.pack('>h', " + std::to_string(low16) + ")", [v](DataOutputStream& o) { o.writeShort(v); },
                     [low16](DataInputStream& i) { return i.readShort() == low16; }});
  }
  // Each decimal text rounds to the same float in Python's '>f' packing as the C++ value does;
  // 1e-40 is subnormal.
  const std::pair<float, const char*> floats[] = {{1.0f, "1.0"},
                                                  {-2.5f, "-2.5"},
                                                  {3.14159274f, "3.14159274"},
                                                  {1e-40f, "1e-40"},
                                                  {std::numeric_limits<float>::infinity(), "float('inf')"},
                                                  {std::numeric_limits<float>::max(), "3.4028234663852886e38"}};
  for (auto const& f : floats) {
    float v = f.first;
    cases.push_back({std::string("struct.pack('>f', ") + f.second + ")", [v](DataOutputStream& o) { o.writeFloat(v); },
                     [v](DataInputStream& i) { return i.readFloat() == v; }});
  }
  // 5e-324 is the smallest positive subnormal double, and -0.1 has no exact binary form.
  const std::pair<double, const char*> doubles[] = {
      {1.0, "1.0"}, {-0.1, "-0.1"}, {1e300, "1e300"}, {3.141592653589793, "3.141592653589793"}, {5e-324, "5e-324"}};
  for (auto const& d : doubles) {
    double v = d.first;
    cases.push_back({std::string("struct.pack('>d', ") + d.second + ")", [v](DataOutputStream& o) { o.writeDouble(v); },
                     [v](DataInputStream& i) { return i.readDouble() == v; }});
  }
  for (bool v : {true, false}) {
    cases.push_back({std::string("struct.pack('>?', ") + (v ? "True" : "False") + ")",
                     [v](DataOutputStream& o) { o.writeBoolean(v); },
                     [v](DataInputStream& i) { return i.readBoolean() == v; }});
  }
  // Only the low 8 bits go out and readByte gives them back unsigned: 300 becomes 44 and -1
  // becomes 255, both inside '>B'.
  for (int v : {0, 200, 255, 300, -1}) {
    int low8 = v & 0xFF;
    cases.push_back({"struct.pack('>B', " + std::to_string(low8) + ")", [v](DataOutputStream& o) { o.writeByte(v); },
                     [low8](DataInputStream& i) { return i.readByte() == low8; }});
  }
  // writeChar and readChar work with a signed byte, matching the -128 to 127 range of '>b'.
  for (int v : {-128, -1, 0, 65, 127}) {
    cases.push_back({"struct.pack('>b', " + std::to_string(v) + ")", [v](DataOutputStream& o) { o.writeChar(char(v)); },
                     [v](DataInputStream& i) { return int(i.readChar()) == v; }});
  }
  return cases;
}

std::vector<Case> stringCases() {
  // Plain, empty, two- and three-byte UTF-8 sequences, a four-byte one, and the longest string a reader takes.
  const std::string texts[] = {"hello",
                               "",
                               "Gr\xC3\xBC\xC3\x9F"
                               "e, \xE4\xB8\x96\xE7\x95\x8C",
                               "\xF0\x9F\x8E\xAE",
                               std::string(1500, 'y'),
                               std::string(32767, 'x')};
  std::vector<Case> cases;
  for (std::string const& text : texts) {
    // A big-endian 16-bit count of UTF-8 bytes, not characters, followed by the bytes, so "hello"
    // gives 0005 then 68656c6c6f; passing the text as hex needs no quoting or escaping in the
    // Python source.
    cases.push_back(
        {"struct.pack('>H', len(bytes.fromhex('" + hexOf(text) + "'))) + bytes.fromhex('" + hexOf(text) + "')",
         [text](DataOutputStream& o) { o.writeUTF(lang::String(text.c_str())); },
         [text](DataInputStream& i) { return std::string(i.readUTF().c_str()) == text; }});
  }
  return cases;
}

// Runs Python once for every case, compares each case's bytes alone, then reads Python's bytes
// back as a single stream.
void expectSameBytesAsPython(std::vector<Case> const& cases) {
  std::vector<std::string> expressions;
  for (Case const& c : cases) expressions.push_back(c.python);
  std::vector<std::string> expected = pythonBytes(expressions);
  // ASSERT stops the test here when Python failed, before the results are indexed.
  ASSERT_EQ(expected.size(), cases.size());

  // Every case is also written into this one stream, to check that values written in a row simply
  // concatenate.
  ByteArrayOutputStream all(0);
  DataOutputStream allOut(&all);
  std::string allExpected;
  for (size_t k = 0; k < cases.size(); ++k) {
    // A fresh stream for each case lets bytesWritten count that case alone.
    ByteArrayOutputStream one(0);
    DataOutputStream out(&one);
    cases[k].write(out);
    // The message is cut to 80 and 40 characters because some strings run to 32767 bytes.
    EXPECT_TRUE(written(one) == expected[k])
        << cases[k].python.substr(0, 80) << ": wrote " << hexOf(written(one)).substr(0, 40) << ", python packs "
        << hexOf(expected[k]).substr(0, 40);
    EXPECT_EQ(out.bytesWritten(), int(expected[k].size()));
    cases[k].write(allOut);
    allExpected += expected[k];
  }

  // Python's bytes, read back one value after another from one stream.
  ByteArrayInputStream in(allExpected.data(), int(allExpected.size()));
  DataInputStream data(&in);
  for (Case const& c : cases) EXPECT_TRUE(c.readsBack(data)) << c.python.substr(0, 80);
  // Nothing is left, so each read took exactly the bytes of its own value.
  EXPECT_EQ(data.available(), 0);
  EXPECT_EQ(data.bytesRead(), int(allExpected.size()));
  EXPECT_EQ(written(all), allExpected);
}

TEST(DataStream, NumbersMatchPythonStructBigEndian) { expectSameBytesAsPython(numberCases()); }

TEST(DataStream, StringsMatchPythonStructLengthPlusUtf8) { expectSameBytesAsPython(stringCases()); }

TEST(DataStream, ReadsTheSameBytesAsDifferentTypes) {
  // The bytes FF FE 02, read under several types.
  const char bytes[] = {'\xFF', '\xFE', '\x02'};
  ByteArrayInputStream in(bytes, 3);
  DataInputStream data(&in);
  // Big-endian 0xFFFE as a signed 16-bit value is -2.
  EXPECT_EQ(data.readShort(), -2);
  data.seek(0, io::InputStream::SEEKMODE_BEGIN);
  // readByte gives the bytes unsigned.
  EXPECT_EQ(data.readByte(), 255);
  EXPECT_EQ(data.readByte(), 254);
  // Two back from position 2 returns to the first byte.
  EXPECT_TRUE(data.seek(-2, io::InputStream::SEEKMODE_CURRENT));
  // readChar gives the same bytes signed.
  EXPECT_EQ(int(data.readChar()), -1);
  EXPECT_EQ(int(data.readChar()), -2);
  EXPECT_TRUE(data.readBoolean());  // any non-zero byte
  // The reads took 7 bytes in all, but bytesRead is 3: it follows the seeks and ends at the final
  // position.
  EXPECT_EQ(data.bytesRead(), 3);
}

TEST(DataStream, ReadCharsKeepsEachPieceUpToItsFirstZeroByte) {
  std::string letters;
  for (int i = 0; i < 600; ++i) letters += char('A' + i % 26);
  ByteArrayInputStream in(letters.data(), 600);
  DataInputStream data(&in);
  // With no zero byte, all 600 letters are kept.
  EXPECT_EQ(std::string(data.readChars(600).c_str()), letters);
  EXPECT_EQ(data.readChars(0).length(), 0);

  // A zero byte in the first piece of 249 drops the rest of that piece; the following pieces are whole.
  std::string withZero = letters;
  withZero[10] = '\0';
  in.reset(withZero.data(), 600);
  // The first piece covers bytes 0 to 248; the zero at 10 keeps only 10 of them, and bytes 249 to
  // 599 (351) follow whole, so 361 characters remain.
  std::string expected = letters.substr(0, 10) + letters.substr(249, 351);
  EXPECT_EQ(std::string(data.readChars(600).c_str()), expected);
  // All 600 bytes are consumed, even though only 361 are kept.
  EXPECT_EQ(in.available(), 0);

  ByteArrayOutputStream out(0);
  DataOutputStream dataOut(&out);
  // Unlike writeUTF, writeChars writes the bytes with no length in front: 8 bytes for "no count".
  dataOut.writeChars("no count");
  EXPECT_EQ(written(out), "no count");
  EXPECT_EQ(dataOut.bytesWritten(), 8);
}

TEST(DataStream, StringsIntoCallerBuffersAreNotDecoded) {
  // A length of 9, then 9 bytes, the last one 0xFF, which is no valid UTF-8.
  std::string nine = std::string("\x00\x09", 2) + "abcdefgh\xFF";
  ByteArrayInputStream in(nine.data(), int(nine.size()));
  DataInputStream data(&in);
  char buffer[10];
  memset(buffer, '#', sizeof(buffer));
  // Into a caller's buffer the 9 bytes are copied unchecked and a terminating zero is added,
  // filling all 10 bytes.
  data.readUTF(buffer, 10);
  EXPECT_EQ(std::string(buffer, 10), std::string("abcdefgh\xFF", 9) + '\0');

  // Seeks back to read the same record again, this time into a growing array.
  data.seek(0, io::InputStream::SEEKMODE_BEGIN);
  lang::Array<char> array;
  data.readUTF(array);
  // The array's size of 10 includes the terminating zero.
  ASSERT_EQ(array.size(), 10);
  EXPECT_EQ(std::string(array.data(), 10), std::string("abcdefgh\xFF", 9) + '\0');
}

// Returns the formatted message of an IOException, or text that cannot match any expected message
// when nothing is thrown; other exception types pass through.
std::string messageOf(std::function<void()> action) {
  try {
    action();
  } catch (io::IOException const& e) {
    return e.getMessage().format().c_str();
  }
  return "(nothing thrown)";
}

TEST(DataStream, FailuresNameTheStream) {
  struct Case {
    std::string bytes;
    std::function<void(DataInputStream&)> read;
    std::string message;
  };
  const std::string name = "ByteArrayInputStream";
  char buffer[10];
  lang::Array<char> array;
  // The errors: too few bytes for the count (5 announced, 3 present), for an int, for a boolean
  // and for a double; counts of 0x8000 or more, which are over 32767; and a count of 10 for a
  // buffer of 10, which leaves no room for the terminating zero.
  const Case cases[] = {
      {std::string("\x00\x05"
                   "abc",
                   5),
       [](DataInputStream& d) { d.readUTF(); }, "Unexpected end of file in ByteArrayInputStream."},
      {std::string("\x00\x01\x02", 3), [](DataInputStream& d) { d.readInt(); },
       "Unexpected end of file in ByteArrayInputStream."},
      {"", [](DataInputStream& d) { d.readBoolean(); }, "Unexpected end of file in ByteArrayInputStream."},
      {std::string("\x01\x02\x03\x04\x05\x06\x07", 7), [](DataInputStream& d) { d.readDouble(); },
       "Unexpected end of file in ByteArrayInputStream."},
      {std::string("\x80\x00"
                   "abc",
                   5),
       [](DataInputStream& d) { d.readUTF(); }, "Invalid UTF-8 data in ByteArrayInputStream."},
      {"\xFF\xFF", [&](DataInputStream& d) { d.readUTF(buffer, 10); }, "Invalid UTF-8 data in ByteArrayInputStream."},
      {"\x80\x01", [&](DataInputStream& d) { d.readUTF(array); }, "Invalid UTF-8 data in ByteArrayInputStream."},
      {std::string("\x00\x0A", 2) + "0123456789", [&](DataInputStream& d) { d.readUTF(buffer, 10); },
       "Too small buffer (10) for UTF-8 data in ByteArrayInputStream."},
  };
  // A fresh stream for each case, with the bytes of that case only.
  for (Case const& c : cases) {
    ByteArrayInputStream in(c.bytes.data(), int(c.bytes.size()));
    DataInputStream data(&in);
    EXPECT_EQ(messageOf([&] { c.read(data); }), c.message) << hexOf(c.bytes);
  }

  // A stream copied from a named one carries the name into the messages.
  class Named : public io::InputStream {
   public:
    // Forwards reads to an inner stream of two bytes but reports its own name.
    int read(void* data, int count) override { return inner.read(data, count); }
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return inner.available(); }
    lang::String toString() const override { return "fonts/title.fnt"; }
    ByteArrayInputStream inner{"\x00\x01", 2};
  } source;
  // The copy takes over the name of the stream it copies.
  ByteArrayInputStream copy(source);
  DataInputStream data(&copy);
  EXPECT_EQ(messageOf([&] { data.readInt(); }), "Unexpected end of file in fonts/title.fnt.");
  EXPECT_EQ(data.bytesRead(), 2);  // what the failing read consumed
}

TEST(DataStream, WriteUTFRefusesStringsNoReaderTakes) {
  ByteArrayOutputStream out(0);
  DataOutputStream data(&out);
  std::string longest(32767, 'x');
  data.writeUTF(lang::String(longest.c_str()));
  // Two bytes of length, then the 32767 bytes.
  EXPECT_EQ(data.bytesWritten(), 2 + 32767);

  // Every length from 32768 up is refused, including 65534 and 65535, which would still fit in the
  // 16-bit count.
  for (int length : {32768, 65534, 65535, 100000}) {
    std::string tooLong(length, 'x');
    EXPECT_EQ(messageOf([&] { data.writeUTF(lang::String(tooLong.c_str())); }),
              "Too long UTF-8 string to write to ByteArrayOutputStream")
        << length;
    EXPECT_EQ(out.size(), 2 + 32767) << length;  // nothing of it went out
  }

  // Reads back the one string that was accepted.
  ByteArrayInputStream in(out.array().data(), out.size());
  DataInputStream back(&in);
  EXPECT_EQ(back.readUTF().length(), 32767);
}

}  // namespace
