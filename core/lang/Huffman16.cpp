/*
 * Encodes arrays of 16-bit symbols into a self-describing canonical Huffman stream and decodes
 * such streams back. compress counts the symbols into heap nodes, merges them by count into a
 * tree, and gives the leaves canonical codes. It then writes the description, reads it back
 * through readTree so that encoder and decoder hold the same tree, and appends the bit count and
 * the bits. readTree checks that a description is a complete prefix code and builds its tree in
 * nodePool; decode walks that tree one bit at a time. Heap nodes are owned by `allocated` and
 * freed by deleteTree, while pool nodes are dropped when readTree clears nodePool.
 */
#include <lang/Debug.h>
#include <lang/Huffman16.h>
#include <lang/OutOfMemoryException.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <queue>
#include <utility>
#include <vector>

namespace lang {

namespace {

// Number of distinct 16-bit symbols: the size of the by-value and by-code tables and the
// multiplier in sortKey.
const int SYMBOLS = 65536;
// Longest code a description may carry, and the exponent of the fixed-point scale of the Kraft
// sum.
const int MAX_CODE_LENGTH = 32;

// On failure compare_exchange_weak reloads `seen` with the current mark, so the loop ends once
// another thread has raised the mark to value or beyond, or once this thread stored value; only
// the thread that stored it prints.
void raiseHighWater(std::atomic<int>& mark, int value, const char* message) {
  int seen = mark.load(std::memory_order_relaxed);
  while (value > seen) {
    if (mark.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
      Debug::printf(message, value);
      return;
    }
  }
}

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
inline int read16(const unsigned char* p) { return p[0] | p[1] << 8; }

// Low byte first; bits above 16 are dropped.
inline void write16(Array<unsigned char>* out, int v) {
  out->add(static_cast<unsigned char>(v));
  out->add(static_cast<unsigned char>(v >> 8));
}

// Walks the tree along bits firstBit to bitCount - 1 and hands every symbol reached to put(index, symbol),
// which returns false to refuse it. The number of symbols, or -1 when refused.
template <typename Put>
int decodeBits(const Huffman16::HuffmanNode16* root, const unsigned char* bits, int bitCount, int firstBit, Put put) {
  if (firstBit < 0) return -1;
  // Checked before the tree, so zero bits give 0 symbols even when no tree is held.
  if (bitCount <= firstBit) return 0;
  if (!root) return -1;
  int written = 0;
  const Huffman16::HuffmanNode16* node = root;
  for (int i = firstBit; i < bitCount; ++i) {
    // Bit i is bit (i & 7) of byte i >> 3, least significant first: bit 10 is bit 2 of byte 1.
    node = ((bits[i >> 3] >> (i & 7)) & 1) ? node->right : node->left;
    // A missing child is a pattern with no code, such as a 1 bit under the single-symbol tree,
    // whose top has only a left child.
    if (!node) return -1;
    if (node->isLeaf()) {
      if (!put(written, static_cast<unsigned short>(node->value))) return -1;
      ++written;
      // Back to the root for the next code; bits after the last leaf that reach no leaf produce
      // nothing.
      node = root;
    }
  }
  return written;
}

// The bit count that follows a code description of header bytes (-1 when the description was refused), or
// -1 when the count is missing, negative or needs more bytes than the stream holds.
int bitCountAfter(const unsigned char* stream, int size, int header) {
  // A refused description arrives as header -1; the 4 bytes of B must follow it.
  if (header < 0 || size - header < 4) return -1;
  const unsigned char* p = stream + header;
  // Assembled unsigned and then taken as signed, so a count with its top bit set becomes negative
  // and is refused.
  const std::int32_t bitCount = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                                          std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
  // Computed in 64 bits: with size 100 and header 10, at most 8 * 86 = 688 bits are allowed.
  if (bitCount < 0 || bitCount > 8LL * (size - header - 4)) return -1;
  return bitCount;
}

}  // namespace

std::atomic<int> Huffman16::maxlevelcounts{0};
std::atomic<int> Huffman16::maxallocnodes{0};

// The new node stays a merge candidate while both children leave the pool; each merge moves every
// node below one level deeper, so when the last merge is done each leaf's level equals its depth.
Huffman16::HuffmanNode16::HuffmanNode16(HuffmanNode16* l, HuffmanNode16* r)
    : left(l), right(r), count(l->count + r->count), height(1 + std::max(l->height, r->height)), merged(false) {
  l->parent = this;
  r->parent = this;
  l->merged = true;
  r->merged = true;
  increaseLevel(l);
  increaseLevel(r);
}

Huffman16::Huffman16() : root(nullptr) {}

Huffman16::~Huffman16() { deleteTree(); }

void Huffman16::deleteTree() {
  // Only heap nodes from allocateNode are deleted; pool nodes from readTree are not.
  for (int i = allocated.size() - 1; i >= 0; --i) delete allocated[i];
  allocated.clear();
  leaves.clear();
  byValue.clear();
  root = nullptr;
}

Huffman16::HuffmanNode16* Huffman16::allocateNode(HuffmanNode16* left, HuffmanNode16* right) {
  allocated.add(nullptr);  // room first, so that the node cannot leak if the list fails to grow
  // nothrow new makes a failure come back as null, so the reserved slot can be dropped before the
  // exception is raised.
  HuffmanNode16* node = left ? new (std::nothrow) HuffmanNode16(left, right) : new (std::nothrow) HuffmanNode16();
  if (!node) {
    allocated.remove(allocated.size() - 1);
    throw_OutOfMemoryException();
  }
  allocated.last() = node;
  return node;
}

// ---------------------------------------------------------------------------------------------------------------
// Decoding

int Huffman16::readTree(const unsigned char* description, int size) {
  // The old tree is dropped before any check, so a refused description leaves no tree.
  deleteTree();
  levelCounts.clear();
  nodePool.clear();
  if (!description || size < 1) return -1;

  const int entries = description[0];
  // Each entry takes 3 bytes.
  if (size < 1 + 3 * entries) return -1;
  long symbolCount = 0;
  bool listed[MAX_CODE_LENGTH + 1] = {};
  for (int k = 0; k < entries; ++k) {
    const int length = description[1 + 3 * k];
    const int number = read16(description + 2 + 3 * k);
    // Rejects a length given twice, and lengths above 32 before levelCounts is indexed with them.
    if (length > MAX_CODE_LENGTH || listed[length]) return -1;
    listed[length] = true;
    if (levelCounts.size() < length + 1) levelCounts.resize(length + 1, 0);
    levelCounts[length] = number;
    symbolCount += number;
  }
  // More symbols than there are 16-bit values cannot all be distinct.
  if (symbolCount > SYMBOLS) return -1;
  const int M = static_cast<int>(symbolCount);
  // For example E = 2 and M = 3 give 1 + 6 + 6 = 13 bytes.
  const int headerBytes = 1 + 3 * entries + 2 * M;
  if (size < headerBytes) return -1;

  // Only a complete prefix code leaves no bit pattern without a symbol and fits the node pool; a single
  // symbol is coded as one 0 bit, with length 0 or 1 in the description.
  if (M == 1) {
    // M is 1 here, so some entry listed it and levelCounts is not empty.
    if (!(levelCounts[0] == 1 || (levelCounts.size() > 1 && levelCounts[1] == 1))) return -1;
  } else if (M > 1) {
    // With two or more symbols, no code can have length 0.
    if (levelCounts[0] != 0) return -1;
    std::uint64_t kraft = 0;
    for (int length = 1; length < levelCounts.size(); ++length) {
      // A code of length L adds 2^(32 - L), so the code is complete only when the sum is 2^32:
      // lengths 1, 2, 2 give 2^31 + 2^30 + 2^30. Even 255 entries of 65535 codes stay far inside
      // 64 bits.
      kraft += static_cast<std::uint64_t>(levelCounts[length]) << (MAX_CODE_LENGTH - length);
    }
    if (kraft != (std::uint64_t(1) << MAX_CODE_LENGTH)) return -1;
  }

  raiseHighWater(maxlevelcounts, levelCounts.size(), "maxlevelcounts = %d\n");
  // The pool needs M leaves and M - 1 inner nodes, top included; twice the next power of two
  // covers that: M = 5 gives 16 nodes. With M of 0 or 1 there are at most one leaf and the top.
  int poolSize = 2;
  if (M >= 2) {
    int power = 1;
    while (power < M) power *= 2;
    poolSize = 2 * power;
  }
  // Sized once before any address is taken and never resized afterwards, so the node pointers
  // below stay valid.
  nodePool.resize(poolSize, HuffmanNode16());
  raiseHighWater(maxallocnodes, poolSize, "maxallocnodes = %d\n");

  // Index of the next free pool node; the leaves take the first M.
  int next = 0;
  const unsigned char* symbols = description + 1 + 3 * entries;
  for (int length = 0; length < levelCounts.size(); ++length) {
    for (int i = 0; i < levelCounts[length]; ++i) {
      HuffmanNode16* leaf = &nodePool[next++];
      leaf->level = length;
      leaf->value = read16(symbols);
      symbols += 2;
      leaves.add(leaf);
    }
  }
  // Re-sorts the leaves by (length, symbol), whatever their order in the description.
  assignCodes(leaves);

  HuffmanNode16* top = &nodePool[next++];
  // A single length-0 leaf is moved to length 1 under the left link, so it is read from one 0 bit.
  if (M > 0 && leaves[0]->level == 0) {
    leaves[0]->level = 1;
    top->left = leaves[0];
  } else {
    for (int i = 0; i < leaves.size(); ++i) {
      HuffmanNode16* leaf = leaves[i];
      HuffmanNode16* node = top;
      for (int k = 0; k < leaf->level; ++k) {
        // Bit k of the stored code is the k-th bit sent, so it chooses the branch at depth k.
        HuffmanNode16*& link = ((leaf->code >> k) & 1) ? node->right : node->left;
        if (k == leaf->level - 1) {
          // The slot is taken when two leaves share a code.
          if (link) return -1;
          link = leaf;
        } else {
          if (!link) {
            // Running out of pool nodes refuses the description.
            if (next >= nodePool.size()) return -1;
            link = &nodePool[next++];
          } else if (link->isLeaf()) {
            return -1;
          }
          node = link;
        }
      }
    }
  }
  // Sets level, height and parent links from the top at level 0.
  updateDepth(top, 0);
  root = top;
  return headerBytes;
}

int Huffman16::decode(const unsigned char* bits, int bitCount, unsigned short* output, int capacity, int firstBit) {
  // Writes at or beyond capacity are refused, so a stream with more symbols gives -1 after filling
  // the buffer.
  return decodeBits(root, bits, bitCount, firstBit, [output, capacity](int at, unsigned short symbol) {
    if (at >= capacity) return false;
    output[at] = symbol;
    return true;
  });
}

int Huffman16::decode(const unsigned char* bits, int bitCount, Array<unsigned short>* output, int firstBit) {
  return decodeBits(root, bits, bitCount, firstBit, [output](int, unsigned short symbol) {
    output->add(symbol);
    return true;
  });
}

int Huffman16::decompress(const unsigned char* stream, int size, unsigned short* output, int capacity) {
  const int header = readTree(stream, size);
  const int bitCount = bitCountAfter(stream, size, header);
  if (bitCount < 0) return -1;
  // The bits begin right after the 4-byte count B.
  return decode(stream + header + 4, bitCount, output, capacity, 0);
}

int Huffman16::decompress(const unsigned char* stream, int size, Array<unsigned short>* output) {
  output->clear();
  const int header = readTree(stream, size);
  const int bitCount = bitCountAfter(stream, size, header);
  if (bitCount < 0) return -1;
  const int written = decode(stream + header + 4, bitCount, output, 0);
  // Symbols decoded before the fault are removed.
  if (written < 0) output->clear();
  return written;
}

// ---------------------------------------------------------------------------------------------------------------
// Canonical codes and tree shape

void Huffman16::assignCodes(Array<HuffmanNode16*>& leafNodes) {
  // For example level 3 and value 0x41 give 3 * 65536 + 65 = 196673.
  for (HuffmanNode16* leaf : leafNodes) leaf->sortKey = leaf->level * SYMBOLS + leaf->value;
  std::stable_sort(leafNodes.begin(), leafNodes.end(), HuffmanNodeSorter16());
  // levelCounts is recounted from the sorted leaves.
  getLevelCounts(leafNodes, levelCounts);
  std::uint64_t code = 0;
  for (int i = 0; i < leafNodes.size(); ++i) {
    if (i > 0) {
      const int b = leafNodes[i]->level, e = leafNodes[i - 1]->level;
      // The next code is the previous one plus one, shifted left by the growth in length: lengths
      // 1, 2, 2 give 0, (0 + 1) << 1 = 10b and 11b. The cap of 63 keeps the shift within 64 bits.
      code = b > e ? (code + 1) << std::min(b - e, 63) : code + 1;
    }
    // Reversed within its length, so that bit 0 holds the bit sent first: 10b is stored as 01b.
    leafNodes[i]->code = reverseBits(static_cast<unsigned int>(code), std::min(leafNodes[i]->level, MAX_CODE_LENGTH));
  }
}

int Huffman16::getLevelCounts(Array<HuffmanNode16*>& leafNodes, Array<int>& counts) {
  counts.clear();
  int used = 0;
  for (HuffmanNode16* leaf : leafNodes) {
    if (counts.size() < leaf->level + 1) counts.resize(leaf->level + 1, 0);
    // The first leaf of a level adds that level to the count returned.
    if (counts[leaf->level]++ == 0) ++used;
  }
  return used;
}

void Huffman16::updateDepth(HuffmanNode16* node, int level) {
  node->level = level;
  node->height = getDepth(node);
  for (HuffmanNode16* child : {node->left, node->right}) {
    if (child) {
      child->parent = node;
      updateDepth(child, level + 1);
    }
  }
}

int Huffman16::getDepth(HuffmanNode16* node) {
  if (!node) return 0;
  return 1 + std::max(getDepth(node->left), getDepth(node->right));
}

unsigned int Huffman16::reverseBits(unsigned int value, int n) {
  unsigned int result = 0;
  for (int i = 0; i < n && i < 32; ++i) {
    // For example value 110b with n = 3 gives 011b.
    if (value & (1u << i)) result |= 1u << (n - 1 - i);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Encoding

int Huffman16::compress(const unsigned short* symbols, int count, Array<unsigned char>* output) {
  output->clear();
  // A negative count is treated as an empty input.
  if (count < 0) count = 0;
  buildTree(symbols, count);

  // The description holds lengths up to 32 and at most 65535 symbols of one length.
  for (int length = 0; length < levelCounts.size(); ++length) {
    // Output was emptied above, so a refusal leaves it empty.
    if (levelCounts[length] > 0 && (length > MAX_CODE_LENGTH || levelCounts[length] > 0xFFFF)) return 0;
  }

  // Read the description back, so that the encoder holds exactly the tree the decoder builds.
  Array<unsigned char> description;
  // A single symbol leaves buildTree at level 0; readTree moves it to level 1. The description
  // written to output therefore says length 1, and each occurrence costs one bit. An empty input
  // gives the one-byte description 0 and no bits.
  writeTree(&description);
  if (readTree(description.data(), description.size()) < 0) return 0;
  writeTree(output);

  // Indexes the pool leaves that readTree built, the ones encode uses.
  getLinearTableByValue(leaves, byValue);
  long long bitCount = 0;
  // Every symbol was counted into the tree, so each has a leaf; for example lengths 1, 1 for A, B
  // make A, A, B 3 bits.
  for (int i = 0; i < count; ++i) bitCount += byValue[symbols[i]]->level;
  if (bitCount > INT_MAX) {
    output->clear();
    return 0;
  }
  // B is written in little-endian order.
  for (int shift = 0; shift < 32; shift += 8) output->add(static_cast<unsigned char>(bitCount >> shift));
  return encode(symbols, count, output);
}

void Huffman16::buildTree(const unsigned short* symbols, int count) {
  deleteTree();
  // During counting, leaves serves as a table of 65536 slots indexed by symbol.
  leaves.resize(SYMBOLS, nullptr);
  for (int i = 0; i < count; ++i) {
    HuffmanNode16*& slot = leaves[symbols[i]];
    if (!slot) {
      slot = allocateNode(nullptr, nullptr);
      slot->value = symbols[i];
      // Default nodes are marked merged; a counted leaf must be a candidate.
      slot->merged = false;
    }
    ++slot->count;
  }
  // Merged nodes take over slots, so leaves holds inner nodes too until getLeafNodes refills it.
  root = buildTree(leaves.data(), SYMBOLS);
  if (root) {
    updateDepth(root, 0);
    assignNonCanonicalCodes(root);
  }
  getLeafNodes(root, leaves);
  // The canonical codes replace the path codes just stored.
  assignCodes(leaves);
}

Huffman16::HuffmanNode16* Huffman16::buildTree(HuffmanNode16** slots, int n) {
  // A heap ordered by (count, slot) picks the same candidates as repeated findMinCountNode scans: every
  // candidate has level 0, so ties go to the lower slot.
  using Candidate = std::pair<long long, int>;
  // A min-heap over (count, slot).
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> candidates;
  for (int i = 0; i < n; ++i) {
    if (slots[i] && !slots[i]->merged) candidates.push(Candidate(slots[i]->count, i));
  }
  if (candidates.empty()) return nullptr;
  while (candidates.size() > 1) {
    // The lower count becomes the left child. Counts A=5 (slot 65), B=2 (slot 66) and C=1 (slot
    // 67) first merge C and B into 3 at slot 67, then that node and A into 8; the resulting
    // lengths are A 1, B 2, C 2.
    const int first = candidates.top().second;
    candidates.pop();
    const int second = candidates.top().second;
    candidates.pop();
    HuffmanNode16* inner = allocateNode(slots[first], slots[second]);
    slots[first] = inner;
    candidates.push(Candidate(inner->count, first));
  }
  // With one distinct symbol there is no merge and the leaf itself becomes the root, at level 0.
  HuffmanNode16* top = slots[candidates.top().second];
  top->merged = true;
  return top;
}

int Huffman16::findMinCountNode(HuffmanNode16** slots, int n) {
  int best = -1;
  for (int i = 0; i < n; ++i) {
    const HuffmanNode16* node = slots[i];
    if (!node || node->merged) continue;
    if (best < 0 || node->count < slots[best]->count ||
        (node->count == slots[best]->count && node->level > slots[best]->level)) {
      best = i;
    }
  }
  return best;
}

void Huffman16::increaseLevel(HuffmanNode16* node) {
  if (!node) return;
  ++node->level;
  increaseLevel(node->left);
  increaseLevel(node->right);
}

unsigned int Huffman16::getHuffmanCode(HuffmanNode16* leaf) {
  int depth = 0;
  // The first pass finds the depth, so the second can number the steps from the root while walking
  // upward.
  for (const HuffmanNode16* node = leaf; node->parent; node = node->parent) ++depth;
  unsigned int code = 0;
  int k = depth - 1;
  for (const HuffmanNode16* node = leaf; node->parent; node = node->parent, --k) {
    // The leaf's own step is step depth - 1: a leaf reached left and then right gets 10b. Steps
    // beyond 31 are dropped.
    if (node == node->parent->right && k < 32) code |= 1u << k;
  }
  return code;
}

void Huffman16::assignNonCanonicalCodes(HuffmanNode16* node) {
  if (!node) return;
  if (node->isLeaf()) node->code = getHuffmanCode(node);
  assignNonCanonicalCodes(node->left);
  assignNonCanonicalCodes(node->right);
}

void Huffman16::getLeafNodes(HuffmanNode16* top, Array<HuffmanNode16*>& leafNodes) {
  leafNodes.clear();
  getLeafNodesR(top, leafNodes);
}

void Huffman16::getLeafNodesR(HuffmanNode16* node, Array<HuffmanNode16*>& leafNodes) {
  if (!node) return;
  if (node->isLeaf()) leafNodes.add(node);
  getLeafNodesR(node->left, leafNodes);
  getLeafNodesR(node->right, leafNodes);
}

void Huffman16::writeTree(Array<unsigned char>* output) {
  output->clear();
  // With leaves in canonical order each level is one run, so E is the number of distinct lengths:
  // lengths 1, 2, 2 give 02, 01 01 00, 02 02 00.
  output->add(static_cast<unsigned char>(getUniqueLeafLevelCount(leaves)));
  for (int i = 0; i < leaves.size();) {
    int j = i;
    while (j < leaves.size() && leaves[j]->level == leaves[i]->level) ++j;
    output->add(static_cast<unsigned char>(leaves[i]->level));
    write16(output, j - i);
    i = j;
  }
  for (HuffmanNode16* leaf : leaves) write16(output, leaf->value);
}

int Huffman16::getLinearTableByValue(const Array<HuffmanNode16*>& leafNodes, Array<HuffmanNode16*>& table) {
  table.clear();
  table.resize(SYMBOLS, nullptr);
  // A later leaf with the same value replaces an earlier one.
  for (HuffmanNode16* leaf : leafNodes) table[leaf->value] = leaf;
  return leafNodes.size();
}

int Huffman16::getLinearTableByCode(const Array<HuffmanNode16*>& leafNodes, Array<HuffmanNode16*>& table) {
  table.clear();
  table.resize(SYMBOLS, nullptr);
  int stored = 0;
  for (HuffmanNode16* leaf : leafNodes) {
    // Unassigned codes (all ones) fall outside the table too.
    if (leaf->code < static_cast<unsigned int>(SYMBOLS)) {
      table[leaf->code] = leaf;
      ++stored;
    }
  }
  return stored;
}

int Huffman16::encode(const unsigned short* symbols, int count, Array<unsigned char>* output) {
  // deleteTree empties byValue, so the table is rebuilt after each new tree.
  if (byValue.size() == 0) getLinearTableByValue(leaves, byValue);
  long long bitCount = 0;
  for (int i = 0; i < count; ++i) {
    const HuffmanNode16* leaf = byValue[symbols[i]];
    // Checked before output grows, so a refusal appends nothing.
    if (!leaf) return 0;
    bitCount += leaf->level;
  }
  const int start = output->size();
  // Zero-filled so that the bits can be ORed in; 13 bits take 2 bytes.
  output->resize(start + static_cast<int>((bitCount + 7) / 8), 0);
  // Taken after the resize, which may move the data.
  unsigned char* bytes = output->data() + start;
  long long bit = 0;
  for (int i = 0; i < count; ++i) {
    const HuffmanNode16* leaf = byValue[symbols[i]];
    for (int k = 0; k < leaf->level; ++k, ++bit) {
      // Bits go least significant first within each byte, in the same order decodeBits reads them.
      if ((leaf->code >> k) & 1) bytes[bit >> 3] |= static_cast<unsigned char>(1 << (bit & 7));
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Diagnostics

void Huffman16::printCodes(const Array<HuffmanNode16*>& leafNodes) {
  // Up to 32 bit characters and a NUL.
  char bits[33];
  for (const HuffmanNode16* leaf : leafNodes) {
    if (!leaf) continue;
    getBitString(static_cast<int>(leaf->code), leaf->level, bits);
    Debug::printf("value=0x%4x | count=%d | level=%d | code=%8s\n", leaf->value, leaf->count, leaf->level, bits);
  }
}

void Huffman16::printTree(HuffmanNode16* node) {
  if (!node) return;
  for (int i = 0; i < 4 * node->level; ++i) Debug::printf(" ");
  // Stays empty for inner nodes.
  char bits[33] = "";
  if (node->isLeaf()) getBitString(static_cast<int>(node->code), node->level, bits);
  Debug::printf("0x%x, count %d (code=%s)\n", node->value, node->count, bits);
  printTree(node->left);
  printTree(node->right);
}

void Huffman16::getBitString(int value, int n, char* out) {
  // Clamped to 0..32 so that out never needs more than 33 bytes; value 6 with n = 4 gives "0110".
  n = std::max(0, std::min(n, 32));
  for (int i = 0; i < n; ++i) out[i] = ((static_cast<unsigned int>(value) >> (n - 1 - i)) & 1) ? '1' : '0';
  out[n] = '\0';
}

int Huffman16::getUniqueLeafLevelCount(const Array<HuffmanNode16*>& leafNodes) {
  int runs = 0;
  for (int i = 0; i < leafNodes.size(); ++i) {
    // Counts runs, not distinct levels: levels 1, 2, 2, 1 give 3.
    if (i == 0 || leafNodes[i]->level != leafNodes[i - 1]->level) ++runs;
  }
  return runs;
}

int Huffman16::checkTree(HuffmanNode16* node) {
  if (!node) return 0;
  return 1 + checkTree(node->left) + checkTree(node->right);
}

}  // namespace lang
