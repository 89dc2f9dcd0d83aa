/*
 * Keeps one growable block holding three arrays end to end: distances, then triangle numbers, then
 * 16-bit scratch indices. reset recomputes all three pointers on each call, because realloc may
 * move the block.
 */
#include <gr/SortBuffer.h>
#include <lang/OutOfMemoryException.h>

#include <cstdlib>
#include <cstring>

namespace gr {

SortBuffer::~SortBuffer() { std::free(m_data); }

void SortBuffer::reset(int triangles, int indices) {
  if (triangles < 0) triangles = 0;
  if (indices < 0) indices = 0;
  // Distances and triangle numbers are 4 bytes each, so the 16-bit scratch area stays aligned.
  const long long need = (long long)triangles * (sizeof(float) + sizeof(unsigned)) + (long long)indices * 2;
  // Example: 10 triangles and 30 indices need 10 * 8 + 30 * 2 = 140 bytes; from a 64-byte capacity
  // that grows to 140, not 128.
  if (need > m_capacity) {
    long long capacity = 2 * m_capacity;
    if (capacity < need) capacity = need;
    if (capacity < 32) capacity = 32;
    void* data = std::realloc(m_data, size_t(capacity));
    if (!data) lang::throw_OutOfMemoryException();
    m_data = static_cast<unsigned char*>(data);
    m_capacity = capacity;
  }
  m_size = need;
  std::memset(m_data, 0, size_t(need));
  m_distances = reinterpret_cast<float*>(m_data);
  m_order = reinterpret_cast<unsigned*>(m_data + (long long)triangles * sizeof(float));
  m_scratch = reinterpret_cast<unsigned short*>(m_data + (long long)triangles * (sizeof(float) + sizeof(unsigned)));
}

}  // namespace gr
