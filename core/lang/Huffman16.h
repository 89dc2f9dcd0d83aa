#pragma once

// Canonical Huffman coding of 16-bit symbols, the packing of NTX image pixels. A coded stream (all numbers
// little-endian):
//   E (1 byte), then E entries of code length (1 byte) and number of symbols of that length (2 bytes);
//   the symbols (2 bytes each) grouped by increasing code length;
//   B (4 bytes, signed), the number of coded bits; the bits, least significant bit of each byte first.
// Codes are canonical: ordered by (length, symbol), each the previous plus one, shifted left to its length;
// a code is sent from its most significant bit down.

#include <lang/Array.h>

#include <atomic>

namespace lang {

class Huffman16 {
 public:
  /// A node of the code tree. Leaves carry a symbol; inner nodes have the value -1.
  class HuffmanNode16 {
   public:
    HuffmanNode16* left = nullptr;    ///< child reached by a 0 bit
    HuffmanNode16* right = nullptr;   ///< child reached by a 1 bit
    HuffmanNode16* parent = nullptr;  ///< null at the root
    int value = -1;                   ///< symbol 0..65535 of a leaf, -1 for an inner node
    unsigned int code = ~0u;          ///< a leaf's code, its k-th bit sent in bit k; all ones until assigned
    int count = 0;                    ///< occurrences of the symbol, or the sum of the children's counts
    int level = 0;                    ///< distance from the root: a leaf's code length
    int height = 0;                   ///< levels of the subtree this node heads (1 for a leaf)
    int sortKey = 0;                  ///< level * 65536 + value, the canonical order
    bool merged = true;               ///< no longer a candidate for merging

    HuffmanNode16() = default;
    /// Inner node over two merge candidates: left and right child, count their sum, both marked merged and
    /// every node below one level deeper.
    HuffmanNode16(HuffmanNode16* left, HuffmanNode16* right);

    bool isLeaf() const { return value != -1; }
  };

  /// Orders nodes by sortKey.
  struct HuffmanNodeSorter16 {
    bool operator()(const HuffmanNode16* a, const HuffmanNode16* b) const { return a->sortKey < b->sortKey; }
  };

  /// Largest number of code lengths and largest node pool seen by readTree in this process (diagnostics).
  static std::atomic<int> maxlevelcounts;
  static std::atomic<int> maxallocnodes;

  Huffman16();
  ~Huffman16();
  Huffman16(const Huffman16&) = delete;
  Huffman16& operator=(const Huffman16&) = delete;

  // Decoding. A stream is refused (result -1) when its code description is cut short, is not a complete
  // prefix code (a single symbol of length 0 or 1, and an empty description, are accepted), has codes longer
  // than 32 bits or more than 65536 symbols; when its bit count is negative or needs more bytes than the
  // stream holds; when the bits run into a code the description does not have; or when it holds more symbols
  // than the output capacity. A partial code at the end of the bits produces nothing.

  /// Decodes a whole stream of size bytes into at most capacity units; the number of units written, or -1
  /// when refused (units before the fault may have been written).
  int decompress(const unsigned char* stream, int size, unsigned short* output, int capacity);
  /// The same into an array, which is emptied first (and left empty when the stream is refused).
  int decompress(const unsigned char* stream, int size, Array<unsigned short>* output);
  /// Rebuilds the tree from a code description within size bytes; its length in bytes (1 + 3E + 2M), or -1
  /// when refused (then no tree is held).
  int readTree(const unsigned char* description, int size);
  /// Decodes bits firstBit to bitCount - 1 (the caller provides (bitCount + 7) / 8 bytes) with the tree held;
  /// the number of units written, or -1 (see above).
  int decode(const unsigned char* bits, int bitCount, unsigned short* output, int capacity, int firstBit);
  /// The same, appending to an array.
  int decode(const unsigned char* bits, int bitCount, Array<unsigned short>* output, int firstBit);

  /// Deletes the encoder's nodes and drops the tree (the leaf tables too, which may point at those nodes).
  void deleteTree();
  /// Sorts the leaves into canonical order, recounts levelCounts and gives each leaf its canonical code.
  void assignCodes(Array<HuffmanNode16*>& leafNodes);
  /// counts[L] := number of leaves of level L; returns the number of levels that have leaves.
  static int getLevelCounts(Array<HuffmanNode16*>& leafNodes, Array<int>& counts);
  /// Sets level and height of the subtree's nodes (level of node = the given number) and their parent links.
  static void updateDepth(HuffmanNode16* node, int level);
  /// 1 + the larger depth of the children; 0 for a null node.
  static int getDepth(HuffmanNode16* node);
  /// The low n bits of value (n at most 32) in reverse order.
  static unsigned int reverseBits(unsigned int value, int n);

  // Encoding.

  /// Replaces output with the coded stream of count symbols; 1 on success. An empty input gives an empty
  /// description and no bits. Returns 0 with an empty output when the symbols need codes longer than 32 bits,
  /// more than 65535 symbols of one length, or more than 2^31 - 1 bits.
  int compress(const unsigned short* symbols, int count, Array<unsigned char>* output);
  /// Counts the symbols and builds their tree; leaves end up in canonical order with canonical codes.
  void buildTree(const unsigned short* symbols, int count);
  /// Merges the unmerged nodes of a slot table into one tree (lowest counts first, ties to the lower slot,
  /// the merged node taking the first one's slot); the root, or null when no slot holds a candidate.
  HuffmanNode16* buildTree(HuffmanNode16** slots, int n);
  /// Slot of the unmerged node with the lowest count (ties: the lower slot, unless a later one is deeper);
  /// -1 when none is left.
  static int findMinCountNode(HuffmanNode16** slots, int n);
  /// Adds one to the level of every node of the subtree.
  static void increaseLevel(HuffmanNode16* node);
  /// The path code of a leaf: bit k is 1 when step k from the root goes right.
  static unsigned int getHuffmanCode(HuffmanNode16* leaf);
  /// Stores the path code in every leaf of the tree.
  static void assignNonCanonicalCodes(HuffmanNode16* node);
  /// Empties the array and collects the leaves of the tree, left subtree before right.
  static void getLeafNodes(HuffmanNode16* root, Array<HuffmanNode16*>& leafNodes);
  /// Replaces output with the code description of the leaves held.
  void writeTree(Array<unsigned char>* output);
  /// table := 65536 entries, each leaf stored at its value; returns the number of leaves.
  static int getLinearTableByValue(const Array<HuffmanNode16*>& leafNodes, Array<HuffmanNode16*>& table);
  /// table := 65536 entries, each leaf stored at its code (leaves with codes of 65536 and above are left out).
  static int getLinearTableByCode(const Array<HuffmanNode16*>& leafNodes, Array<HuffmanNode16*>& table);
  /// Appends the coded bits of the symbols with the tree held; 1, or 0 when a symbol has no code (then nothing
  /// is appended).
  int encode(const unsigned short* symbols, int count, Array<unsigned char>* output);

  // Diagnostics through lang::Debug::printf.

  static void printCodes(const Array<HuffmanNode16*>& leafNodes);
  static void printTree(HuffmanNode16* node);
  /// n characters '0'/'1' for bits n - 1 down to 0 of value (n at most 32), then a NUL.
  static void getBitString(int value, int n, char* out);
  /// Number of runs of equal level along the array.
  static int getUniqueLeafLevelCount(const Array<HuffmanNode16*>& leafNodes);
  /// Visits every node of the tree; returns how many there are.
  static int checkTree(HuffmanNode16* node);

  /// The tree held (null when none) and its leaves in canonical order.
  HuffmanNode16* getRoot() const { return root; }
  const Array<HuffmanNode16*>& getLeaves() const { return leaves; }

 private:
  Array<HuffmanNode16*> leaves;
  HuffmanNode16* root;
  Array<int> levelCounts;
  Array<HuffmanNode16*> byValue;
  Array<HuffmanNode16> nodePool;
  Array<HuffmanNode16*> allocated;

  static void getLeafNodesR(HuffmanNode16* node, Array<HuffmanNode16*>& leafNodes);
  HuffmanNode16* allocateNode(HuffmanNode16* left, HuffmanNode16* right);
};

}  // namespace lang
