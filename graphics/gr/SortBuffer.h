#pragma once

namespace gr {

/// Scratch memory of triangle sorting, reused between sorts and only ever grown: per triangle a distance
/// and a triangle number, and room for the reordered 16-bit indices. Triangle numbers are 32-bit, so that
/// primitives of more than 65536 triangles sort whole.
class SortBuffer {
 public:
  SortBuffer()
      : m_data(nullptr), m_size(0), m_capacity(0), m_distances(nullptr), m_order(nullptr), m_scratch(nullptr) {}
  ~SortBuffer();

  SortBuffer(const SortBuffer&) = delete;
  SortBuffer& operator=(const SortBuffer&) = delete;

  /// Makes room for triangles distances and triangle numbers and for indices 16-bit scratch entries, all
  /// zero. A capacity too small becomes the larger of the need and twice the old capacity, at least 32 bytes.
  /// Throws lang::OutOfMemoryException when that cannot be had.
  void reset(int triangles, int indices);

  float* distances() { return m_distances; }
  unsigned* order() { return m_order; }
  unsigned short* scratch() { return m_scratch; }
  /// Bytes in use and bytes allocated.
  long long size() const { return m_size; }
  long long capacity() const { return m_capacity; }

 private:
  unsigned char* m_data;
  long long m_size;
  long long m_capacity;
  float* m_distances;
  unsigned* m_order;
  unsigned short* m_scratch;
};

/// Orders triangle numbers by descending distance (back to front, outside in).
class SortGreater {
 public:
  explicit SortGreater(const float* distances) : m_d(distances) {}
  bool operator()(unsigned a, unsigned b) const { return m_d[a] > m_d[b]; }

 private:
  const float* m_d;
};

/// Orders triangle numbers by ascending distance (front to back, inside out).
class SortLess {
 public:
  explicit SortLess(const float* distances) : m_d(distances) {}
  bool operator()(unsigned a, unsigned b) const { return m_d[a] < m_d[b]; }

 private:
  const float* m_d;
};

}  // namespace gr
